#include "update/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace KlammorTest
{

namespace
{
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

    void sendAll (int fd, const std::string& data)
    {
        size_t sent = 0;

        while (sent < data.size())
        {
            const auto n = ::send (fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return;

            sent += (size_t) n;
        }
    }
}

//==============================================================================
LocalHttpServer::LocalHttpServer (Handler h)
    : handler (std::move (h))
{
    listener = bindLoopbackSocket (port);

    if (::listen (listener, 16) != 0)
    {
        ::close (listener);
        throw std::runtime_error ("listen() failed");
    }

    acceptThread = std::thread ([this] { acceptLoop(); });
}

LocalHttpServer::LocalHttpServer (Reply alwaysReply)
    : LocalHttpServer ([alwaysReply] (const std::string&) { return alwaysReply; })
{
}

LocalHttpServer::~LocalHttpServer()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    changed.notify_all();
    acceptThread.join();

    for (auto& connection : connections)
        connection.join();

    ::close (listener);
}

juce::URL LocalHttpServer::url (const std::string& path) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + juce::String (path));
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

        if (::poll (&waitFor, 1, 20) <= 0)
            continue;

        const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (client < 0)
            continue;

        const std::lock_guard<std::mutex> lock (mutex);
        connections.emplace_back ([this, client] { serve (client); });
    }
}

void LocalHttpServer::serve (int client)
{
    // Read the request head; the clients under test send no body.
    std::string request;
    char buffer[1024];

    while (! stopping && request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536)
    {
        pollfd waitFor { client, POLLIN, 0 };

        if (::poll (&waitFor, 1, 20) <= 0)
            continue;

        const auto n = ::recv (client, buffer, sizeof (buffer), 0);

        if (n <= 0)
            break;

        request.append (buffer, (size_t) n);
    }

    const auto firstSpace = request.find (' ');
    const auto secondSpace = request.find (' ', firstSpace + 1);
    const auto target = firstSpace == std::string::npos || secondSpace == std::string::npos
                            ? std::string()
                            : request.substr (firstSpace + 1, secondSpace - firstSpace - 1);

    const auto reply = handler (target);

    {
        std::unique_lock<std::mutex> lock (mutex);
        targets.push_back (target);
        changed.notify_all();

        if (reply.holdUntilReleased)
            changed.wait (lock, [this] { return released || stopping; });
    }

    if (reply.write != nullptr && ! stopping)
    {
        reply.write ([this, client] (const std::string& data)
        {
            for (size_t sent = 0; sent < data.size();)
            {
                if (stopping)
                    return false;

                pollfd waitFor { client, POLLOUT, 0 };

                if (::poll (&waitFor, 1, 20) <= 0)
                    continue;

                const auto n = ::send (client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);

                if (n <= 0)
                    return false;

                sent += (size_t) n;
                bytesSent += (size_t) n;
            }

            return ! stopping;
        });
    }
    else if (! reply.hangUp && ! stopping)
    {
        std::string response = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonPhrase (reply.status) + "\r\n"
                             + "Content-Type: application/json\r\n"
                             + "Content-Length: " + std::to_string (reply.body.size()) + "\r\n"
                             + "Connection: close\r\n";

        for (const auto& line : reply.extraHeaders)
            response += line + "\r\n";

        const auto whole = response + "\r\n" + reply.body;
        sendAll (client, whole);
        bytesSent += whole.size();
    }

    ::shutdown (client, SHUT_RDWR);
    ::close (client);
}

//==============================================================================
RefusingPort::RefusingPort()
{
    socket = bindLoopbackSocket (port);
}

RefusingPort::~RefusingPort()
{
    ::close (socket);
}

juce::URL RefusingPort::url (const std::string& path) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + juce::String (path));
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
            if (waitFor[i].revents == 0)
                continue;

            char buffer[1024];
            const auto n = ::recv (waitFor[i].fd, buffer, sizeof (buffer), 0);

            if (n <= 0)
            {
                ::close (waitFor[i].fd);
                clients.erase (std::find (clients.begin(), clients.end(), waitFor[i].fd));
                continue;
            }

            const std::lock_guard<std::mutex> lock (mutex);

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
    for (auto fd : queued)
        ::close (fd);

    ::close (listener);
}

juce::URL FullBacklogPort::url (const std::string& path) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + juce::String (path));
}

} // namespace KlammorTest
