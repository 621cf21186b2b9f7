/*
 * Exercises the HTTP client against local servers: any status comes back as an answer, body text
 * is decoded by the declared character set, and failures surface as HttpError messages with exact
 * wording. Size and time limits must end a request without buffering the rest or lingering
 * afterwards. Each test drives the client's coroutine post through the test run helper, and
 * failureOf turns a thrown HttpError into its text so that one string can be compared. A
 * raw-socket server that floods headers checks that the time limit holds while data keeps
 * arriving. Readings from /proc/self bound memory growth on an endless answer.
 */
#include "platform/http_client.h"

#include "coro.h"
#include "loopback_http_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using vovedi::HttpClient;
using vovedi::HttpError;
using vovedi::HttpRequest;
using vovedi::HttpResponse;
using vovedi::test::LoopbackHttpServer;

namespace {

// Builds the same JSON POST for every test, so a handler can check the body and Content-Type it
// received; callers then adjust per-request fields such as timeLimit or maxResponseBytes on the
// returned value.
HttpRequest postTo(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"audio_type":"rain"})";
    return request;
}

// Runs the post to completion and returns the HttpError message, or an empty string when the
// request succeeds, so expectations can use an empty QString for "no failure"; an exception of any
// other type propagates and fails the test.
QString failureOf(HttpClient &client, HttpRequest request)
{
    try {
        (void)vovedi::test::run(client.post(std::move(request)));
    } catch (const HttpError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long statusKib(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Lets the peak resident size start again from the present one; false where the system
// does not allow it.
bool resetPeakMemory()
{
    // Writing 5 to clear_refs asks the kernel to set the peak resident size (VmHWM) back to the
    // current one; where the write is refused, the peak keeps its old value.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The reset counts only if peak and current size end within 1024 KiB of each other; e.g. VmHWM
    // 90000 and VmRSS 60000 differ by 30000, so this returns false and the memory check is
    // skipped.
    return statusKib("VmHWM") - statusKib("VmRSS") < 1024;
}

// Answers every connection with a status line and then header lines without end, until the
// client goes away or the server is stopped.
class HeaderFloodServer {
public:
    // Binds to port 0 on loopback so the system picks a free port, reads that port back with
    // getsockname, and listens with a backlog of 1, which matches the single connection serve
    // accepts.
    HeaderFloodServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        ::listen(m_socket, 1);
        m_port = ntohs(address.sin_port);
        // The thread starts last, once the listening socket and m_port are set, because serve uses
        // m_socket straight away.
        m_thread = std::thread([this] { serve(); });
    }
    ~HeaderFloodServer()
    {
        // m_stop ends the send loop, and shutting down the listening socket lets an accept that is
        // still waiting (no client ever came) return, so the join below can finish; the socket is
        // closed only after the thread has stopped using it.
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    HeaderFloodServer(const HeaderFloodServer &) = delete;
    HeaderFloodServer &operator=(const HeaderFloodServer &) = delete;

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/flood").arg(m_port)); }

private:
    // Serves exactly one connection: one recv of up to 4096 bytes takes the request without
    // parsing it, then the status line and blocks of headers follow forever, never the blank line
    // that would end the headers.
    void serve()
    {
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        char request[4096];
        (void)::recv(client, request, sizeof(request), 0);
        // Sends time out, so that a client that stops reading cannot hold the server.
        const timeval timeout {0, 50'000};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        // Each block is 100 lines of about 113 bytes ("X-Flood-" plus the index, ": ", 100 letters
        // and CRLF), so each refill queues roughly 11 KB.
        std::string headers;
        for (int i = 0; i < 100; ++i)
            headers += "X-Flood-" + std::to_string(i) + ": " + std::string(100, 'a') + "\r\n";
        std::string pending = "HTTP/1.1 200 OK\r\n";
        // pending holds the unsent tail of a partial send, so lines reach the wire whole and in
        // order; it is refilled only once it is empty.
        while (!m_stop) {
            if (pending.empty())
                pending = headers;
            // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising
            // SIGPIPE, which would end the test process; a send that times out returns -1 with
            // EAGAIN or EWOULDBLOCK, and the loop retries after checking m_stop again.
            const ssize_t written = ::send(client, pending.data(), pending.size(), MSG_NOSIGNAL);
            if (written > 0)
                pending.erase(0, static_cast<size_t>(written));
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                break; // the client has gone
        }
        ::close(client);
    }

    int m_socket = -1;
    int m_port = 0;
    // Atomic because the destructor's thread writes it while serve reads it.
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

} // namespace

// A 503 must come back as an HttpResponse, not as an HttpError, with its body and Content-Type
// intact, and the server must see the request body and header unchanged.
TEST(HttpClient, AnyStatusIsAnAnswerWithItsBodyAndHeaders)
{
    LoopbackHttpServer server;
    std::string seenBody, seenType;
    server.onPost("/echo", [&](const httplib::Request &req, httplib::Response &res) {
        seenBody = req.body;
        seenType = req.get_header_value("Content-Type");
        res.status = 503;
        res.set_content("busy", "text/plain");
    });
    HttpClient client;
    const HttpResponse response = vovedi::test::run(client.post(postTo(server.url(QStringLiteral("/echo")))));
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(response.body, "busy");
    EXPECT_EQ(response.contentType, QStringLiteral("text/plain"));
    EXPECT_EQ(seenBody, R"({"audio_type":"rain"})");
    EXPECT_EQ(seenType, "application/json");
}

// A declared charset wins, quoted or not; without one, JSON is read as UTF-8, while text/plain and
// a missing type are read as Latin-1, so the byte 0xE9 becomes é.
TEST(HttpClient, BodyTextFollowsTheDeclaredCharacterSet)
{
    const QByteArray utf8 = QStringLiteral("It’s fine 🌿").toUtf8();
    struct Case {
        const char *contentType;
        QByteArray body;
        QString text;
    };
    const Case cases[] = {
            {"application/json", utf8, QStringLiteral("It’s fine 🌿")},
            {"application/json; charset=utf-8", utf8, QStringLiteral("It’s fine 🌿")},
            {"text/plain", QByteArray("caf\xe9"), QStringLiteral("café")},
            {"text/plain; charset=ISO-8859-1", QByteArray("caf\xe9"), QStringLiteral("café")},
            {"text/html; charset=\"utf-8\"", utf8, QStringLiteral("It’s fine 🌿")},
            {"", QByteArray("caf\xe9"), QStringLiteral("café")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contentType);
        // The response is built directly from status, body and content type, since only text() is
        // under test and no server is needed.
        EXPECT_EQ((HttpResponse {200, c.body, QString::fromLatin1(c.contentType)}.text()), c.text);
    }
}

// closedLoopbackPort gives a port with nothing listening, so the connection is refused; only that
// some message comes back is checked, not its wording.
TEST(HttpClient, NothingListeningIsAFailure)
{
    HttpClient client;
    const QString error = failureOf(client,
            postTo(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(vovedi::test::closedLoopbackPort()))));
    EXPECT_FALSE(error.isEmpty());
}

// The handler blocks until released, so the server never answers; with a 150 ms limit the client
// gives up and reports the limit in seconds, 150 ms shown as 0.15.
TEST(HttpClient, ServerThatNeverAnswersFailsAtTheTimeLimit)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    LoopbackHttpServer server;
    server.onPost("/slow", [&](const httplib::Request &, httplib::Response &res) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        res.set_content("{}", "application/json");
    });
    HttpClient client;
    HttpRequest request = postTo(server.url(QStringLiteral("/slow")));
    request.timeLimit = 150ms;
    EXPECT_EQ(failureOf(client, std::move(request)), QStringLiteral("No answer within 0.15 seconds"));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
}

// The cap is inclusive: 65536 bytes pass, while 65537 and 200000 fail, both for a body with a
// known length (/sized) and for a chunked one (/chunked) whose length shows only as it arrives.
TEST(HttpClient, AnswerOverTheCapIsAFailureAnAnswerAtTheCapIsNot)
{
    LoopbackHttpServer server;
    server.onPost("/sized", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
    });
    server.onPost("/chunked", [](const httplib::Request &req, httplib::Response &res) {
        const size_t size = std::stoul(req.get_param_value("n"));
        // Two writes split the body so the client receives more than one chunk; for n=65537 they
        // are 32768 and 32769 bytes.
        res.set_chunked_content_provider("text/plain", [size](size_t, httplib::DataSink &sink) {
            const std::string half(size / 2, 'x');
            sink.write(half.data(), half.size());
            const std::string rest(size - half.size(), 'x');
            sink.write(rest.data(), rest.size());
            sink.done();
            return true;
        });
    });
    HttpClient client;
    for (const char *path : {"/sized", "/chunked"}) {
        SCOPED_TRACE(path);
        for (const int size : {64 * 1024, 64 * 1024 + 1, 200'000}) {
            HttpRequest request
                    = postTo(server.url(QStringLiteral("%1?n=%2").arg(QLatin1String(path)).arg(size)));
            // 64 * 1024 is 65536, the number quoted in the expected failure text.
            request.maxResponseBytes = 64 * 1024;
            EXPECT_EQ(failureOf(client, std::move(request)),
                    size > 64 * 1024 ? QStringLiteral("The answer is larger than 65536 bytes") : QString())
                    << size;
        }
    }
    // Under the cap, the body arrives whole.
    HttpRequest request = postTo(server.url(QStringLiteral("/chunked?n=70001")));
    // No maxResponseBytes is set here, so the default cap has to admit at least 70001 bytes, and
    // the chunked body must arrive whole.
    EXPECT_EQ(vovedi::test::run(client.post(std::move(request))).body.size(), 70'001);
}

TEST(HttpClient, EndlessChunkedAnswerStopsAtTheCapWithoutBufferingIt)
{
    constexpr size_t kChunk = 64 * 1024;
    constexpr size_t kOffered = 200u * 1024 * 1024;
    // Atomic because the provider runs on the server's thread; it counts how many bytes the server
    // managed to hand over before the client aborted.
    std::atomic<size_t> sent {0};
    LoopbackHttpServer server;
    server.onPost("/endless", [&](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink &sink) {
            static const std::string chunk(kChunk, ' ');
            // After kOffered (200 MiB) the provider ends the answer, which bounds the test even if
            // the client never aborts.
            if (sent >= kOffered) {
                sink.done();
                return true;
            }
            if (!sink.write(chunk.data(), chunk.size()))
                return false; // the client has gone
            sent += chunk.size();
            return true;
        });
    });
    HttpClient client;
    (void)failureOf(client, postTo(server.url(QStringLiteral("/endless")))); // the network thread starts

    // The peak is reset after the warm-up request so that its buffers do not count, and the
    // baseline is the current resident size taken just after the reset.
    const bool measured = resetPeakMemory();
    const long before = statusKib("VmRSS");
    // Zeroed so that the bytes sent to the warm-up request are not counted.
    sent = 0;
    HttpRequest request = postTo(server.url(QStringLiteral("/endless")));
    request.maxResponseBytes = 1024 * 1024;
    // 60 s keeps the time limit out of the way, so the only possible failure comes from the 1 MiB
    // cap.
    request.timeLimit = 60s;
    EXPECT_EQ(
            failureOf(client, std::move(request)), QStringLiteral("The answer is larger than 1048576 bytes"));
    server.stop();
    // Qt's network thread reads ahead of the abort (10 to 25 MB here on the loopback), but
    // nowhere near the 200 MB offered, and the memory stays in proportion.
    EXPECT_LT(sent.load(), 64u * 1024 * 1024);
    // Under AddressSanitizer freed blocks wait in its quarantine, so the peak says nothing there.
#if !defined(__SANITIZE_ADDRESS__)
    if (measured) {
        // The bound is 48 MiB expressed in KiB; e.g. a peak 60000 KiB above the baseline fails,
        // since 60000 > 49152.
        EXPECT_LT(statusKib("VmHWM") - before, 48 * 1024) << "KiB of peak growth";
    }
#else
    (void)measured;
    (void)before;
#endif
}

TEST(HttpClient, AnAnswerReachesTheCallersThreadInAFewEventsNotOneEachChunk)
{
    // Events handled on the caller's thread run one after another without a frame between them
    // when a peer sends fast; one per 64 KiB of an answer would stall the UI on a large one.
    class EventCount : public QObject {
    public:
        int events = 0;
        // Sees every event delivered to any object in the application while it is installed, and
        // returns false so that each event is still handled normally.
        bool eventFilter(QObject *, QEvent *) override
        {
            ++events;
            return false;
        }
    };
    // 8 MiB is 128 pieces of 64 KiB, so staying under 16 events shows the answer is handed over in
    // batches, not one event per piece.
    constexpr int kAnswerBytes = 8 * 1024 * 1024;
    LoopbackHttpServer server;
    server.onPost("/large", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(kAnswerBytes, 'x'), "application/octet-stream");
    });
    HttpClient client;
    HttpRequest request = postTo(server.url(QStringLiteral("/large")));
    // The cap equals the answer size, which the inclusive cap lets through.
    request.maxResponseBytes = kAnswerBytes;
    EventCount count;
    QCoreApplication::instance()->installEventFilter(&count);
    const HttpResponse response = vovedi::test::run(client.post(std::move(request)));
    // Removed right after run returns, while count is still alive, so the application never keeps
    // a filter that has gone out of scope.
    QCoreApplication::instance()->removeEventFilter(&count);
    EXPECT_EQ(response.body.size(), kAnswerBytes);
    EXPECT_LT(count.events, 16);
}

// The server never stops sending, so the 200 ms limit has to cover the whole exchange and not only
// silence between reads; the message must quote 0.2 seconds.
TEST(HttpClient, HeaderFloodEndsAtTheTimeLimitAndLeavesNothingBehind)
{
    HeaderFloodServer server;
    QElapsedTimer elapsed;
    {
        // The client lives only inside this block, so the elapsed time covers both the failure and
        // the client's destruction.
        HttpClient client;
        HttpRequest request = postTo(server.url());
        request.timeLimit = 200ms;
        elapsed.start();
        EXPECT_EQ(failureOf(client, std::move(request)), QStringLiteral("No answer within 0.2 seconds"));
    }
    // The client is gone well before the 5 s that a busy network thread would hold it.
    EXPECT_LT(elapsed.elapsed(), 2'000);
}

TEST(HttpClient, LoopbackHosts)
{
    for (const char *host : {"127.0.0.1", "127.1.2.3", "::1", "localhost", "LOCALHOST"})
        EXPECT_TRUE(vovedi::isLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"api.openai.com", "10.0.0.1", "192.168.1.5", "", "localhost.example.com"})
        EXPECT_FALSE(vovedi::isLoopbackHost(QString::fromLatin1(host))) << host;
}
