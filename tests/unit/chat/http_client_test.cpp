#include "platform/http_client.h"

#include "coro.h"
#include "loopback_http_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using vovedi::HttpClient;
using vovedi::HttpError;
using vovedi::HttpRequest;
using vovedi::HttpResponse;
using vovedi::test::LoopbackHttpServer;

namespace {

HttpRequest postTo(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"audio_type":"rain"})";
    return request;
}

QString failureOf(HttpClient &client, HttpRequest request)
{
    try {
        (void)vovedi::test::run(client.post(std::move(request)));
    } catch (const HttpError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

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
        EXPECT_EQ((HttpResponse {200, c.body, QString::fromLatin1(c.contentType)}.text()), c.text);
    }
}

TEST(HttpClient, NothingListeningIsAFailure)
{
    HttpClient client;
    const QString error = failureOf(client,
            postTo(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(vovedi::test::closedLoopbackPort()))));
    EXPECT_FALSE(error.isEmpty());
}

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

TEST(HttpClient, AnswerOverTheCapIsAFailure)
{
    LoopbackHttpServer server;
    server.onPost("/big", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(200'000, 'x'), "text/plain");
    });
    HttpClient client;
    HttpRequest request = postTo(server.url(QStringLiteral("/big")));
    request.maxResponseBytes = 64 * 1024;
    EXPECT_EQ(failureOf(client, std::move(request)), QStringLiteral("The answer is larger than 65536 bytes"));
}

TEST(HttpClient, LoopbackHosts)
{
    for (const char *host : {"127.0.0.1", "127.1.2.3", "::1", "localhost", "LOCALHOST"})
        EXPECT_TRUE(vovedi::isLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"api.openai.com", "10.0.0.1", "192.168.1.5", "", "localhost.example.com"})
        EXPECT_FALSE(vovedi::isLoopbackHost(QString::fromLatin1(host))) << host;
}
