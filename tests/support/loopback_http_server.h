#pragma once

// A real HTTP server on 127.0.0.1 for client tests, on a port of its own, answering from a
// handler the test sets. Handlers run on the server's thread.

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace vovedi::test {

class LoopbackHttpServer {
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    LoopbackHttpServer()
    {
        // One request per connection: a kept-alive client connection would hold stop() for
        // the server's keep-alive timeout.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only ends a server that is already running: one that had not yet reached its
        // accept loop would enter it afterwards and never return. It gets there within
        // microseconds of the thread starting.
        // (A port that could not be bound never runs: its listener returns at once.)
        while (m_port > 0 && !m_server.is_running())
            std::this_thread::yield();
    }
    ~LoopbackHttpServer() { stop(); }

    // Ends the server once its handlers have returned. A test whose handlers use state of its
    // own stops the server before that state goes away.
    void stop()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    void onPost(const std::string &path, Handler handler) { m_server.Post(path, std::move(handler)); }

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QUrl url(const QString &path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens (bound and released at once).
inline int closedLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

} // namespace vovedi::test
