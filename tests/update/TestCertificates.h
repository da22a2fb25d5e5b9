#pragma once

#include <juce_core/juce_core.h>

typedef struct ssl_ctx_st SSL_CTX;

namespace KlammorTest
{

/** A certificate authority made afresh for this test program, and a server certificate
    it signed for 127.0.0.1 and localhost. The authority's certificate is written to a
    temporary file, which the checker under test is told to trust in place of the
    system's store; the local servers present the server certificate. Made on first use,
    kept until the program ends.
*/
struct TestCertificates
{
    /** A server-side TLS context holding the server certificate and its key. */
    static SSL_CTX* serverContext();

    /** The authority's certificate, PEM encoded. */
    static juce::File authorityFile();
};

} // namespace KlammorTest
