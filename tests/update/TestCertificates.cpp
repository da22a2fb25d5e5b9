#include "update/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace KlammorTest
{

namespace
{
    void require (bool ok, const char* what)
    {
        if (! ok)
            throw std::runtime_error (std::string ("test certificates: ") + what);
    }

    // The context names the issuer and the subject, so "hash" and "keyid:always" can read the keys
    // of both; with no config database, values cannot refer to config sections.
    void addExtension (X509* certificate, X509* issuer, int nid, const char* value)
    {
        X509V3_CTX context;
        X509V3_set_ctx_nodb (&context);
        X509V3_set_ctx (&context, issuer, certificate, nullptr, nullptr, 0);

        auto* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value);
        require (extension != nullptr && X509_add_ext (certificate, extension, -1) == 1, "extension");
        // X509_add_ext stores a copy, so the extension built here is still ours to free.
        X509_EXTENSION_free (extension);
    }

    X509* makeCertificate (EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey)
    {
        auto* certificate = X509_new();
        require (certificate != nullptr, "X509_new");

        // Version value 2 means X.509 v3, which extensions require.
        X509_set_version (certificate, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (certificate), serial);
        // Valid from a day in the past for thirty days, so small clock differences cannot reject
        // it.
        X509_gmtime_adj (X509_getm_notBefore (certificate), -24 * 3600);
        X509_gmtime_adj (X509_getm_notAfter (certificate), 30L * 24 * 3600);
        X509_set_pubkey (certificate, key);

        auto* name = X509_get_subject_name (certificate);
        X509_NAME_add_entry_by_txt (name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*> ("KLAMMOR tests"), -1, -1, 0);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> (commonName), -1, -1, 0);

        // With no issuer the certificate is self-signed: its own subject becomes the issuer name,
        // and its own key signs it.
        auto* signer = issuer != nullptr ? issuer : certificate;
        X509_set_issuer_name (certificate, X509_get_subject_name (signer));

        addExtension (certificate, signer, NID_subject_key_identifier, "hash");

        if (issuer == nullptr)
        {
            addExtension (certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
            addExtension (certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        }
        else
        {
            // Reads the issuer's subject key identifier, which the authority already carries from
            // its own construction.
            addExtension (certificate, signer, NID_authority_key_identifier, "keyid:always");
            addExtension (certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
            addExtension (certificate, signer, NID_key_usage, "critical,digitalSignature");
            addExtension (certificate, signer, NID_ext_key_usage, "serverAuth");
            addExtension (certificate, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        }

        require (X509_sign (certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "X509_sign");
        return certificate;
    }

    struct Certificates
    {
        Certificates()
        {
            authorityKey = EVP_EC_gen ("P-256");
            serverKey = EVP_EC_gen ("P-256");
            require (authorityKey != nullptr && serverKey != nullptr, "EVP_EC_gen");

            authority = makeCertificate (authorityKey, "KLAMMOR test authority", 1, nullptr, nullptr);
            // Made after the authority, whose certificate and key it needs.
            server = makeCertificate (serverKey, "127.0.0.1", 2, authority, authorityKey);

            auto* bio = BIO_new (BIO_s_mem());
            PEM_write_bio_X509 (bio, authority);
            char* pem = nullptr;
            // The memory BIO's data is not NUL-terminated and belongs to the BIO, so it is copied
            // by length before BIO_free.
            const auto length = BIO_get_mem_data (bio, &pem);
            authorityPem.replaceWithData (pem, (size_t) length);
            BIO_free (bio);

            context = SSL_CTX_new (TLS_server_method());
            require (context != nullptr
                       && SSL_CTX_use_certificate (context, server) == 1
                       && SSL_CTX_use_PrivateKey (context, serverKey) == 1,
                     "server context");
            // Lets SSL_write report a partial write and be retried with a different buffer address
            // holding the same remaining data.
            SSL_CTX_set_mode (context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }

        ~Certificates()
        {
            SSL_CTX_free (context);
            X509_free (server);
            X509_free (authority);
            EVP_PKEY_free (serverKey);
            EVP_PKEY_free (authorityKey);
            authorityPem.deleteFile();
        }

        EVP_PKEY* authorityKey = nullptr;
        EVP_PKEY* serverKey = nullptr;
        X509* authority = nullptr;
        X509* server = nullptr;
        SSL_CTX* context = nullptr;
        juce::File authorityPem { juce::File::createTempFile (".pem") };
    };

    Certificates& certificates()
    {
        // Initialised once, even if several threads call this first.
        static Certificates made;
        return made;
    }
}

SSL_CTX* TestCertificates::serverContext()
{
    return certificates().context;
}

juce::File TestCertificates::authorityFile()
{
    return certificates().authorityPem;
}

} // namespace KlammorTest
