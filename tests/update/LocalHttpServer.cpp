/*
 * Loopback test servers built on POSIX sockets. LocalHttpServer's accept thread polls the listener
 * and starts one thread per client, and each thread runs serve. serve peeks at the client's first
 * byte to choose TLS or plain text, reads the request head, asks the handler for a reply, and
 * records the target under the mutex. It may then wait for release(), and finally sends the reply.
 * The destructor sets stopping under the same mutex, then joins the accept thread and then every
 * connection thread. RefusingPort, SilentListener and FullBacklogPort bind their loopback port the
 * same way, to refuse, ignore or queue connections.
 */
#include "update/LocalHttpServer.h"

#if KLAMMOR_LOCAL_SERVERS_TLS
 #include "update/TestCertificates.h"

 #include <openssl/ssl.h>
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace KlammorTest
{

namespace
{
    // Binding to port 0 lets the system pick a free port, which getsockname reads back into
    // portOut. Throws on failure, closing the socket if bind failed.
    int bindLoopbackSocket (int& portOut)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (fd < 0)
            throw std::runtime_error ("socket() failed");

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;

        if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            throw std::runtime_error ("bind() failed");
        }

        socklen_t length = sizeof (address);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
        portOut = ntohs (address.sin_port);
        return fd;
    }

    // Only the status number is chosen by a Reply; codes not listed here get the generic phrase
    // "Status".
    std::string reasonPhrase (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 404: return "Not Found";
            case 502: return "Bad Gateway";
            default:  return "Status";
        }
    }

    /** One accepted client, spoken to in plain text or, when its first byte opens a TLS
        handshake, over TLS with the test certificate (in programs built without TLS such
        a client is turned away). Reads and writes wait at most 20 ms, so the server can
        look at its stop flag between them.
    */
    class Connection
    {
    public:
        explicit Connection (int socketToUse)
            : fd (socketToUse)
        {
            // 20 ms receive and send time-outs make blocked calls return EAGAIN, so every loop in
            // this file can recheck the stop flag at least every 20 ms.
            const timeval wait { 0, 20000 };
            ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof (wait));
            ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof (wait));
        }

        ~Connection()
        {
           #if KLAMMOR_LOCAL_SERVERS_TLS
            if (ssl != nullptr)
                SSL_free (ssl);
           #endif

            ::shutdown (fd, SHUT_RDWR);
            ::close (fd);
        }

        /** Waits for the client's first byte and sets up TLS when it asks for it; false
            when the client went away first or the server is stopping.
        */
        bool open (const std::atomic<bool>& stopping)
        {
            unsigned char first = 0;

            for (;;)
            {
                if (stopping)
                    return false;

                // MSG_PEEK leaves the byte in the socket, so SSL_accept or the plain request read
                // still sees it.
                const auto n = ::recv (fd, &first, 1, MSG_PEEK);

                if (n == 1)
                    break;

                // 0 means the client closed before sending anything; a time-out or interruption
                // loops back to check stopping again.
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    return false;
            }

            if (first != 0x16)
                return true;

           #if KLAMMOR_LOCAL_SERVERS_TLS
            ssl = SSL_new (TestCertificates::serverContext());

            // On failure ssl stays set and is freed by the destructor.
            if (ssl == nullptr || SSL_set_fd (ssl, fd) != 1)
                return false;

            while (! stopping)
            {
                const auto result = SSL_accept (ssl);

                if (result == 1)
                    return true;

                if (! shouldRetry (result))
                    return false;
            }
           #endif

            // Reached when stopping interrupted the handshake, or when a TLS client connects to a
            // build without TLS.
            return false;
        }

        /** Bytes read, 0 when the client has closed, -1 when nothing came in time, -2 on
            an error.
        */
        long receive (char* buffer, size_t size)
        {
           #if KLAMMOR_LOCAL_SERVERS_TLS
            if (ssl != nullptr)
            {
                const auto n = SSL_read (ssl, buffer, (int) size);

                if (n > 0)
                    return n;

                // A TLS close notification counts as a closed client, like a plain recv of 0.
                if (SSL_get_error (ssl, n) == SSL_ERROR_ZERO_RETURN)
                    return 0;

                return shouldRetry (n) ? -1 : -2;
            }
           #endif

            const auto n = ::recv (fd, buffer, size, 0);

            if (n >= 0)
                return (long) n;

            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
        }

        /** Bytes sent, -1 when none could be sent in time, -2 once the client has gone. */
        long sendSome (const char* data, size_t size)
        {
           #if KLAMMOR_LOCAL_SERVERS_TLS
            if (ssl != nullptr)
            {
                const auto n = SSL_write (ssl, data, (int) size);

                if (n > 0)
                    return n;

                return shouldRetry (n) ? -1 : -2;
            }
           #endif

            // MSG_NOSIGNAL stops a plain send to a vanished client from raising SIGPIPE; SSL_write
            // has no such flag, hence the SIG_IGN in the constructor.
            const auto n = ::send (fd, data, size, MSG_NOSIGNAL);

            if (n > 0)
                return (long) n;

            // A send of 0 bytes counts as a client that has gone.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
        }

    private:
       #if KLAMMOR_LOCAL_SERVERS_TLS
        bool shouldRetry (int result) const
        {
            const auto error = SSL_get_error (ssl, result);
            // With socket time-outs, a timed-out read or write may surface as SSL_ERROR_SYSCALL
            // with EAGAIN in errno, so that case is retried too.
            return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE
                || (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
        }

        SSL* ssl = nullptr;
       #endif

        int fd;
    };
}

//==============================================================================
LocalHttpServer::LocalHttpServer (Handler h)
    : handler (std::move (h))
{
    // A client that hangs up while TLS is writing to it must not end the test program.
    ::signal (SIGPIPE, SIG_IGN);

    // Throws before the accept thread exists, so a failed constructor leaves no thread behind.
    listener = bindLoopbackSocket (port);

    if (::listen (listener, 16) != 0)
    {
        ::close (listener);
        throw std::runtime_error ("listen() failed");
    }

    acceptThread = std::thread ([this] { acceptLoop(); });
}

// Every request, whatever its target, gets a copy of the same reply, including its hold and
// hang-up flags.
LocalHttpServer::LocalHttpServer (Reply alwaysReply)
    : LocalHttpServer ([alwaysReply] (const std::string&) { return alwaysReply; })
{
}

LocalHttpServer::~LocalHttpServer()
{
    {
        // Setting stopping under the mutex means a serve thread between checking its wait
        // predicate and sleeping cannot miss the notify below.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    changed.notify_all();
    // Joining the accept thread first stops connections from growing while it is walked.
    acceptThread.join();

    for (auto& connection : connections)
        connection.join();

    ::close (listener);
}

juce::URL LocalHttpServer::url (const std::string& path) const
{
    // Always an https address; plain-text clients such as a proxy user reach the port by other
    // means.
    return juce::URL ("https://127.0.0.1:" + juce::String (port) + juce::String (path));
}

int LocalHttpServer::getNumRequests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) targets.size();
}

std::vector<std::string> LocalHttpServer::getRequestTargets() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return targets;
}

bool LocalHttpServer::waitForRequests (int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    // The predicate form returns its final value, so reaching count just as the time runs out
    // still yields true.
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                             [&] { return (int) targets.size() >= count; });
}

void LocalHttpServer::release()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
    }

    changed.notify_all();
}

std::string LocalHttpServer::paddedDescription (const std::string& latest, const std::string& address, size_t size)
{
    std::string body = "{\"latest\": \"" + latest + "\", \"url\": \"" + address + "\"";

    // The +1 reserves room for the closing brace. For latest "1.0" and address "x" the unpadded
    // text is 28 bytes: size 40 adds 11 spaces, size 29 adds none, and size 28 throws.
    if (body.size() + 1 > size)
        throw std::invalid_argument ("description does not fit");

    body.append (size - body.size() - 1, ' ');
    return body + "}";
}

//==============================================================================
void LocalHttpServer::acceptLoop()
{
    while (! stopping)
    {
        pollfd waitFor { listener, POLLIN, 0 };

        // The 20 ms poll time-out lets the loop notice stopping.
        if (::poll (&waitFor, 1, 20) <= 0)
            continue;

        const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (client < 0)
            continue;

        // The connections vector is guarded by the mutex.
        const std::lock_guard<std::mutex> lock (mutex);
        connections.emplace_back ([this, client] { serve (client); });
    }
}

void LocalHttpServer::serve (int client)
{
    Connection connection (client);

    // A client that never sent a byte is closed by the Connection destructor and is never counted
    // as a request.
    if (! connection.open (stopping))
        return;

    // Read the request head; the clients under test send no body.
    std::string request;
    char buffer[1024];

    // Reading ends at the blank line that closes the head, after 64 KiB, or when stopping is set.
    while (! stopping && request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536)
    {
        const auto n = connection.receive (buffer, sizeof (buffer));

        if (n == -1)
            continue;

        // A closed client or an error ends reading; the request is still handled with whatever
        // arrived.
        if (n <= 0)
            break;

        request.append (buffer, (size_t) n);
    }

    // The target is the text between the first two spaces: "GET /hop0 HTTP/1.1" gives "/hop0", and
    // a CONNECT line gives "host:port". A head without two spaces gives an empty target, which the
    // handler still receives.
    const auto firstSpace = request.find (' ');
    const auto secondSpace = request.find (' ', firstSpace + 1);
    const auto target = firstSpace == std::string::npos || secondSpace == std::string::npos
                            ? std::string()
                            : request.substr (firstSpace + 1, secondSpace - firstSpace - 1);

    // Called without the lock, so a slow handler does not hold up other connections or the
    // getters.
    const auto reply = handler (target);

    {
        std::unique_lock<std::mutex> lock (mutex);
        // Recorded before any hold, so waitForRequests counts a request whose reply is still held.
        targets.push_back (target);
        changed.notify_all();

        // released is never reset, so after one release() any later held reply goes out at once.
        // If the server is stopping instead, the checks below send nothing.
        if (reply.holdUntilReleased)
            changed.wait (lock, [this] { return released || stopping; });
    }

    auto send = [this, &connection] (const std::string& data)
    {
        for (size_t sent = 0; sent < data.size();)
        {
            if (stopping)
                return false;

            // A time-out (-1) retries the same chunk; bytesSent grows only by what the connection
            // accepted.
            const auto n = connection.sendSome (data.data() + sent, data.size() - sent);

            if (n == -1)
                continue;

            if (n < 0)
                return false;

            sent += (size_t) n;
            bytesSent += (size_t) n;
        }

        // Returns false if stopping was set while the last chunk went out, so write callbacks end
        // their loops.
        return ! stopping;
    };

    // write takes precedence over status, body, headers and hangUp. A hangUp reply sends nothing,
    // and the Connection destructor closes the socket.
    if (reply.write != nullptr && ! stopping)
    {
        reply.write (send);
    }
    else if (! reply.hangUp && ! stopping)
    {
        // Layout: status line (302 gives "HTTP/1.1 302 Found"), headersFirst, the fixed
        // Content-Type, Content-Length and Connection headers, extraHeaders, a blank line, then
        // the body.
        std::string response = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonPhrase (reply.status) + "\r\n";

        for (const auto& line : reply.headersFirst)
            response += line + "\r\n";

        response += "Content-Type: application/json\r\n"
                    "Content-Length: " + std::to_string (reply.body.size()) + "\r\n"
                    "Connection: close\r\n";

        for (const auto& line : reply.extraHeaders)
            response += line + "\r\n";

        send (response + "\r\n" + reply.body);
    }
}

//==============================================================================
RefusingPort::RefusingPort()
{
    // The port is bound but never listened on, so connections to it are refused.
    socket = bindLoopbackSocket (port);
}

RefusingPort::~RefusingPort()
{
    ::close (socket);
}

juce::URL RefusingPort::url (const std::string& path) const
{
    return juce::URL ("https://127.0.0.1:" + juce::String (port) + juce::String (path));
}

//==============================================================================
SilentListener::SilentListener()
{
    listener = bindLoopbackSocket (port);

    if (::listen (listener, 16) != 0)
    {
        ::close (listener);
        throw std::runtime_error ("listen() failed");
    }

    acceptThread = std::thread ([this] { acceptLoop(); });
}

SilentListener::~SilentListener()
{
    // The accept loop sees stopping within one 20 ms poll.
    stopping = true;
    acceptThread.join();
    ::close (listener);
}

juce::URL SilentListener::url (const std::string& scheme, const std::string& path) const
{
    return juce::URL (juce::String (scheme) + "://127.0.0.1:" + juce::String (port) + juce::String (path));
}

bool SilentListener::waitForFirstBytes (int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return ! firstBytes.empty(); });
}

std::string SilentListener::getFirstBytes() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return firstBytes;
}

void SilentListener::acceptLoop()
{
    // One thread watches the listener and every client: clients are read but never
    // answered, and closed when they hang up or the listener goes.
    std::vector<int> clients;

    while (! stopping)
    {
        // Slot 0 is the listener and the rest follow clients in order; the set is rebuilt on each
        // pass.
        std::vector<pollfd> waitFor { { listener, POLLIN, 0 } };

        for (auto client : clients)
            waitFor.push_back ({ client, POLLIN, 0 });

        if (::poll (waitFor.data(), (nfds_t) waitFor.size(), 20) <= 0)
            continue;

        if ((waitFor[0].revents & POLLIN) != 0)
        {
            const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

            if (client >= 0)
                clients.push_back (client);
        }

        for (size_t i = 1; i < waitFor.size(); ++i)
        {
            // revents also reports hang-ups and errors; recv then returns 0 or less and the client
            // is closed.
            if (waitFor[i].revents == 0)
                continue;

            char buffer[1024];
            const auto n = ::recv (waitFor[i].fd, buffer, sizeof (buffer), 0);

            if (n <= 0)
            {
                ::close (waitFor[i].fd);
                // Erasing from clients is fine during this loop, which walks waitFor, a separate
                // copy.
                clients.erase (std::find (clients.begin(), clients.end(), waitFor[i].fd));
                continue;
            }

            const std::lock_guard<std::mutex> lock (mutex);

            // Only the first chunk from any connection is kept, cut to 16 bytes; everything later
            // is read and discarded.
            if (firstBytes.empty())
            {
                firstBytes.assign (buffer, std::min ((size_t) n, (size_t) 16));
                changed.notify_all();
            }
        }
    }

    for (auto client : clients)
        ::close (client);
}

//==============================================================================
FullBacklogPort::FullBacklogPort()
{
    listener = bindLoopbackSocket (port);

    // With a backlog of 0 the queue takes one connection; a few more make sure it is full
    // whatever the system rounds the backlog to. Their own attempts simply stay pending.
    if (::listen (listener, 0) != 0)
    {
        ::close (listener);
        throw std::runtime_error ("listen() failed");
    }

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons ((uint16_t) port);

    // Non-blocking connects return at once, usually still in progress; their results are ignored.
    for (int i = 0; i < 4; ++i)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        queued.push_back (fd);
    }

    // Give the handshakes of the queued connections time to fill the queue.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
}

FullBacklogPort::~FullBacklogPort()
{
    // Closing the queued sockets frees the backlog before the listener goes.
    for (auto fd : queued)
        ::close (fd);

    ::close (listener);
}

juce::URL FullBacklogPort::url (const std::string& path) const
{
    return juce::URL ("https://127.0.0.1:" + juce::String (port) + juce::String (path));
}

} // namespace KlammorTest
