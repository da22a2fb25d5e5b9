#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KlammorTest
{

/** A small HTTP/1.1 server on 127.0.0.1, on a free port chosen by the system, running in
    the test's own process. A client that opens with a TLS handshake is answered over TLS
    with the test certificate (see TestCertificates), any other in plain text, as a proxy
    is spoken to.

    Every connection is served on its own thread: the request head is read, the handler
    picks the reply from the request target, and the reply is sent with "Connection:
    close". A reply may also hang up without answering, or be held back until release()
    (a server that accepts and then says nothing). Held connections are closed without
    an answer when the server is destroyed.
*/
class LocalHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        std::vector<std::string> extraHeaders;  // whole lines, e.g. "Location: /next"
        bool hangUp = false;                    // close the connection without answering
        bool holdUntilReleased = false;         // say nothing until release()

        /** When set, writes the whole reply itself (status line, headers and body) in
            place of the fields above: it gets a function that sends bytes and answers
            false once the client has gone or the server is stopping. For replies that
            trickle, never end, or break off half-way.
        */
        std::function<void (const std::function<bool (const std::string&)>& send)> write;

        std::vector<std::string> headersFirst;  // whole lines sent right after the status line
    };

    /** Called on a connection thread with the request target (the path, or for a
        proxy's CONNECT request the "host:port" asked for).
    */
    using Handler = std::function<Reply (const std::string& target)>;

    explicit LocalHttpServer (Handler handler);
    explicit LocalHttpServer (Reply alwaysReply);
    ~LocalHttpServer();

    int getPort() const noexcept    { return port; }

    /** "https://127.0.0.1:<port>" followed by the path. */
    juce::URL url (const std::string& path) const;

    int getNumRequests() const;

    /** Every byte this server has handed to its clients' connections so far. */
    size_t getBytesSent() const noexcept   { return bytesSent.load(); }
    std::vector<std::string> getRequestTargets() const;

    /** Waits until at least `count` requests have arrived; false after the time-out. */
    bool waitForRequests (int count, int timeoutMs) const;

    /** Lets held connections send their replies. */
    void release();

    /** A JSON body of exactly `size` bytes holding the given version and address:
        the object is padded with spaces before its closing brace.
    */
    static std::string paddedDescription (const std::string& latest, const std::string& address, size_t size);

private:
    void acceptLoop();
    void serve (int socket);

    Handler handler;
    int listener = -1;
    int port = 0;

    std::atomic<bool> stopping { false };
    std::atomic<size_t> bytesSent { 0 };
    bool released = false;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> targets;
    std::vector<std::thread> connections;
    std::thread acceptThread;

    JUCE_DECLARE_NON_COPYABLE (LocalHttpServer)
};

/** A port on 127.0.0.1 that refuses every connection at once: the socket is bound but
    never listens, so the port stays reserved and nothing else can answer on it.
*/
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();

    int getPort() const noexcept    { return port; }
    juce::URL url (const std::string& path) const;

private:
    int socket = -1;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (RefusingPort)
};

//==============================================================================
/** A TCP port on 127.0.0.1 that accepts every connection and never sends a byte, like a
    server stalled in the middle of a TLS handshake. It keeps the first bytes each
    connection sent, so a test can tell what the client tried (0x16 starts a TLS
    handshake, a letter an HTTP request).
*/
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();

    int getPort() const noexcept    { return port; }

    /** "<scheme>://127.0.0.1:<port>" followed by the path. */
    juce::URL url (const std::string& scheme, const std::string& path) const;

    /** Waits until some connection has sent at least one byte; false after the time-out. */
    bool waitForFirstBytes (int timeoutMs) const;

    /** The first bytes (up to 16) of the first connection that sent any. */
    std::string getFirstBytes() const;

private:
    void acceptLoop();

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::string firstBytes;
    std::thread acceptThread;

    JUCE_DECLARE_NON_COPYABLE (SilentListener)
};

/** A port on 127.0.0.1 whose queue of pending connections is full, so the system drops
    new connection attempts and a client stays in its connecting phase until it gives up.
*/
class FullBacklogPort
{
public:
    FullBacklogPort();
    ~FullBacklogPort();

    int getPort() const noexcept    { return port; }
    juce::URL url (const std::string& path) const;

private:
    int listener = -1;
    int port = 0;
    std::vector<int> queued;

    JUCE_DECLARE_NON_COPYABLE (FullBacklogPort)
};

} // namespace KlammorTest
