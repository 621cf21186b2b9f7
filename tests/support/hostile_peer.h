#pragma once

// A peer on 127.0.0.1 that misbehaves as told, at the level of the bytes on the socket, for
// the outside services' clients: it hangs, trickles, closes early, floods, or answers as told.
// It reads the request whole first, then acts on its own thread, and counts what it managed to
// send, so a test can tell how much of a flood the client took before it gave up.

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vovedi::test {

class HostilePeer {
public:
    enum class Behaviour {
        answer,      // `status`, `contentType` and `body`, with their length
        hang,        // reads the request, then says nothing
        trickle,     // a 200 head announcing 4 KiB, then one byte every `trickleInterval`
        closeEarly,  // a 200 head announcing 1000 bytes, 10 of them, then closes
        flood,       // a 200 JSON head without a length, then spaces until the client goes
        floodLength, // the same, announcing its 100 MB
    };

    struct Script {
        Behaviour behaviour = Behaviour::answer;
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        std::chrono::milliseconds trickleInterval {50};
    };

    static constexpr std::uint64_t kFloodBytes = 100ull * 1024 * 1024;

    explicit HostilePeer(Script script) : m_script(std::move(script))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        ::listen(m_socket, 4);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~HostilePeer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    HostilePeer(const HostilePeer &) = delete;
    HostilePeer &operator=(const HostilePeer &) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    // Body bytes the client accepted from the socket (headers not counted).
    [[nodiscard]] std::uint64_t bodyBytesSent() const { return m_sent; }
    [[nodiscard]] bool sawRequest() const { return m_sawRequest; }

private:
    // Waits up to `time` unless the peer is being stopped; false once it is.
    bool pause(std::chrono::milliseconds time)
    {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_for(lock, time, [this] { return m_stop; });
    }
    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }

    static void readRequest(int client)
    {
        std::string request;
        char buffer[4096];
        size_t expected = std::string::npos;
        while (request.size() < expected) {
            pollfd waiting {client, POLLIN, 0};
            if (::poll(&waiting, 1, 2000) <= 0)
                return;
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<size_t>(got));
            const size_t headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos && expected == std::string::npos) {
                size_t length = 0;
                const size_t field = request.find("Content-Length: ");
                if (field != std::string::npos && field < headEnd)
                    length = std::stoul(request.substr(field + 16));
                expected = headEnd + 4 + length;
            }
        }
    }

    // Sends all of `bytes` unless the client goes or the peer stops; false then.
    bool sendAll(int client, const std::string &bytes, bool countAsBody)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            if (stopping())
                return false;
            const ssize_t written = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (written > 0) {
                done += static_cast<size_t>(written);
                if (countAsBody)
                    m_sent += static_cast<std::uint64_t>(written);
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return false; // the client has gone
            }
        }
        return true;
    }

    static std::string head(int status, const std::string &contentType, const std::string &length)
    {
        std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n";
        if (!contentType.empty())
            text += "Content-Type: " + contentType + "\r\n";
        if (!length.empty())
            text += "Content-Length: " + length + "\r\n";
        return text + "\r\n";
    }

    void serve()
    {
        while (!stopping()) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            readRequest(client);
            m_sawRequest = true;
            // Sends time out, so that a client that stops reading cannot hold the peer.
            const timeval timeout {0, 50'000};
            ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
            act(client);
            ::close(client);
        }
    }

    void act(int client)
    {
        const Script &s = m_script;
        switch (s.behaviour) {
        case Behaviour::answer:
            if (sendAll(client, head(s.status, s.contentType, std::to_string(s.body.size())), false))
                sendAll(client, s.body, true);
            return;
        case Behaviour::hang:
            while (pause(std::chrono::milliseconds(50))) {
                pollfd waiting {client, POLLIN, 0};
                if (::poll(&waiting, 1, 0) > 0) {
                    char byte;
                    if (::recv(client, &byte, 1, MSG_PEEK) <= 0)
                        return; // the client has gone
                }
            }
            return;
        case Behaviour::trickle:
            if (!sendAll(client, head(200, "application/json", "4096"), false))
                return;
            for (int i = 0; i < 4096 && pause(s.trickleInterval); ++i)
                if (!sendAll(client, " ", true))
                    return;
            return;
        case Behaviour::closeEarly:
            if (sendAll(client, head(200, "application/json", "1000"), false))
                sendAll(client, "{\"choices\"", true);
            return;
        case Behaviour::flood:
        case Behaviour::floodLength: {
            const std::string length = s.behaviour == Behaviour::floodLength ? std::to_string(kFloodBytes) : "";
            if (!sendAll(client, head(200, "application/json", length), false))
                return;
            const std::string chunk(64 * 1024, ' ');
            while (m_sent < kFloodBytes)
                if (!sendAll(client, chunk, true))
                    return;
            return;
        }
        }
    }

    Script m_script;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<std::uint64_t> m_sent {0};
    std::atomic<bool> m_sawRequest {false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace vovedi::test
