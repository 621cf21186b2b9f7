#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "services/chat/ai_service.h"
#include "services/chat/pi_service.h"
#include "services/chat/remote_chat_model.h"

#include "coro.h"
#include "fake_secure_store.h"
#include "log_capture.h"
#include "loopback_http_server.h"
#include "scripted_reply_engine.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using vovedi::AiService;
using vovedi::RemoteChatModel;
using vovedi::test::LogCapture;
using vovedi::test::LoopbackHttpServer;
using Json = nlohmann::ordered_json;

namespace {

// A recognisable value that the tests search for in the captured log to show it never appears
// there.
const QString kKey = QStringLiteral("sk-test-key-0123456789");

// Answers the chat completions path as told and keeps the last request.
struct ModelServer {
    LoopbackHttpServer http;
    std::mutex mutex;
    std::condition_variable released;
    // When set, the handler waits until release is true, which only the destructor sets, so the
    // client gets no answer at all.
    bool hang = false;
    bool release = false;
    // Read by the handler on the server thread at each request; tests change them between sends,
    // never during one.
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Written by the handler under mutex; the crisis test reads seenBody under the same mutex.
    std::string seenBody, seenAuthorization, seenContentType;

    ModelServer()
    {
        http.onPost("/v1/chat/completions", [this](const httplib::Request &req, httplib::Response &res) {
            std::unique_lock lock(mutex);
            seenBody = req.body;
            seenAuthorization = req.get_header_value("Authorization");
            seenContentType = req.get_header_value("Content-Type");
            if (hang)
                released.wait(lock, [&] { return release; });
            res.status = status;
            res.set_content(body, contentType);
        });
    }
    ~ModelServer()
    {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        http.stop(); // before the answer's texts go away
    }
};

// Wraps an already-encoded JSON value as the first choice's message content, so callers pass a
// quoted string such as "\"Hi\"" or a bare token such as null to test content that is not a
// string.
std::string reply(const std::string &content)
{
    return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" + content + "}}]}";
}

// Members are built in order: the preference file lives in data, pi needs store and http, and
// server comes last so it is destroyed first, releasing any hung handler before the client and
// stores go.
struct RemoteFixture : ::testing::Test {
    vovedi::test::TempData data;
    vovedi::PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
    vovedi::test::FakeSecureStore secureStore;
    vovedi::test::ScriptedReplyEngine engine;
    vovedi::ManualClock clock;
    vovedi::HttpClient http;
    vovedi::PiService pi {store, http};
    ModelServer server;

    // Stores the key and the base URL before construction, then awaits loadApiKey so the key is in
    // place before any sendMessage; limit reaches the service through Dependencies as the request
    // time limit, as the 150 ms test shows.
    std::unique_ptr<AiService> makeService(std::chrono::milliseconds limit = 3s)
    {
        secureStore.values.insert(QLatin1String(AiService::kApiKeyKey), kKey);
        store.setString(QLatin1String(RemoteChatModel::kChatApiBaseUrlKey), server.http.url().toString());
        auto service = std::make_unique<AiService>(
                AiService::Dependencies {store, secureStore, engine, pi, clock, http, limit});
        vovedi::test::run(service->loadApiKey());
        return service;
    }
};

} // namespace

// The expected body pins the model, the system text, the sampling values and the message list; the
// new message appears twice after the system text, which matches the logged count of 3 messages.
TEST_F(RemoteFixture, RequestCarriesTheConversationInTheFixedShape)
{
    server.body = reply(R"("Take a slow breath.")");
    auto service = makeService();
    LogCapture log;
    const vovedi::test::ShowUserContent content;
    vovedi::test::run(service->sendMessage(QStringLiteral("I can't sleep")));

    EXPECT_EQ(service->messages().back().text, QStringLiteral("Take a slow breath."));
    // An empty request list shows the local engine was not consulted for an ordinary message.
    EXPECT_TRUE(engine.requests.isEmpty());
    EXPECT_EQ(server.seenAuthorization, "Bearer " + kKey.toStdString());
    EXPECT_EQ(server.seenContentType, "application/json");
    EXPECT_EQ(server.seenBody,
            R"({"model":"gpt-3.5-turbo","messages":[{"role":"system","content":"You are Vovedi, an AI mental health )"
            R"(companion. Be warm, empathetic, and practical. Keep responses under 100 words for speed. Focus on )"
            R"(emotional support, mindfulness, and personal growth. Be concise but helpful."},{"role":"user",)"
            R"("content":"I can't sleep"},{"role":"user","content":"I can't sleep"}],"max_tokens":200,)"
            R"("temperature":0.8,"top_p":0.9,"frequency_penalty":0.0,"presence_penalty":0.0})");
    EXPECT_TRUE(log.contains(QStringLiteral("🔍 Sending request with 3 messages")));
    EXPECT_TRUE(
            log.contains(QStringLiteral("✅ ChatGPT response received successfully: Take a slow breath.")));
    // The key may appear only in the Authorization header, never in any logged line.
    EXPECT_FALSE(log.contains(kKey)) << "the key reached the log";
}

// One service handles all cases in turn, with the server's answer swapped before each send.
// Invalid JSON, missing text and deep nesting give the connection text with a reason; a valid
// answer without a usable choice, or one that is not an object, gives the unexpected-format text;
// empty content gives the prompt text. 401, 429 and 500 have their own texts, and any other status
// falls back to one quoting it.
TEST_F(RemoteFixture, EveryKindOfAnswerEndsInItsText)
{
    const QString connection
            = QStringLiteral("⚠️ **Connection Error:** Unable to connect to the AI service. Error: ");
    struct Case {
        const char *name;
        int status;
        std::string contentType;
        std::string body;
        QString shown;
    };
    // The two nesting cases use 50,000 brackets, once at the top level and once inside an
    // otherwise valid object, so a look at the top level alone cannot pass both.
    const Case cases[] = {
            {"reply", 200, "application/json", reply(R"("It’s okay 🌿")"), QStringLiteral("It’s okay 🌿")},
            {"latin-1 reply", 200, "application/json; charset=iso-8859-1", reply("\"caf\xe9\""),
                    QStringLiteral("café")},
            {"empty choices", 200, "application/json", R"({"choices":[]})",
                    QStringLiteral("I apologize, but I received an unexpected response format from the AI "
                                   "service.")},
            {"no choices", 200, "application/json", R"({"error":null})",
                    QStringLiteral("I apologize, but I received an unexpected response format from the AI "
                                   "service.")},
            {"empty content", 200, "application/json", reply(R"("")"),
                    QStringLiteral("I'm here to help! What would you like to know?")},
            {"null content", 200, "application/json", reply("null"),
                    connection + QStringLiteral("the answer's first choice has no text")},
            {"no message", 200, "application/json", R"({"choices":[{"index":0}]})",
                    connection + QStringLiteral("the answer's first choice has no text")},
            {"not json", 200, "text/html", "<html>oops</html>",
                    connection + QStringLiteral("the answer is not valid JSON")},
            {"cut short", 200, "application/json", R"({"choices":[{"message":)",
                    connection + QStringLiteral("the answer is not valid JSON")},
            {"nested too deeply", 200, "application/json",
                    std::string(50'000, '[') + std::string(50'000, ']'),
                    connection + QStringLiteral("the answer is nested too deeply")},
            {"deep inside an object", 200, "application/json",
                    R"({"choices":[],"x":)" + std::string(50'000, '[') + std::string(50'000, ']') + "}",
                    connection + QStringLiteral("the answer is nested too deeply")},
            {"not an object", 200, "application/json", "[1,2]",
                    QStringLiteral("I apologize, but I received an unexpected response format from the AI "
                                   "service.")},
            {"401", 401, "application/json", R"({"error":"bad key"})",
                    QStringLiteral("⚠️ **Authentication Error:** The AI service credentials are invalid. "
                                   "Please check the "
                                   "API configuration.")},
            {"429", 429, "application/json", "{}",
                    QStringLiteral("⚠️ **Rate Limit Error:** Too many requests to the AI service. Please "
                                   "try again in a "
                                   "moment.")},
            {"500", 500, "application/json", "{}",
                    QStringLiteral("⚠️ **Server Error:** The AI service is experiencing technical "
                                   "difficulties. Please try "
                                   "again later.")},
            {"404", 404, "text/plain", "missing",
                    QStringLiteral(
                            "⚠️ **Connection Error:** Unable to connect to the AI service (Status: "
                            "404). Please "
                            "check your internet connection.")},
    };
    // Created once, so every case adds to the same history and only its last message is compared.
    auto service = makeService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.status = c.status;
        server.contentType = c.contentType;
        server.body = c.body;
        LogCapture log;
        vovedi::test::run(service->sendMessage(QStringLiteral("hello")));
        EXPECT_EQ(service->messages().back().text, c.shown);
        // An answer reaches the log only cut short.
        for (const QString &line : log.texts())
            EXPECT_LT(line.size(), 1'000) << line.left(200).toStdString();
        // Every non-200 status must be logged with its code, whatever text the user sees.
        if (c.status != 200) {
            EXPECT_TRUE(log.contains(QStringLiteral("❌ ChatGPT API error: %1 - ").arg(c.status)))
                    << log.dump();
        }
    }
    // No case reached the local engine, not even the failures.
    EXPECT_TRUE(engine.requests.isEmpty());
}

// hang keeps the server silent; the 150 ms given to makeService is the request limit, shown as
// 0.15 in the text.
TEST_F(RemoteFixture, NoAnswerWithinTheLimitGivesTheConnectionText)
{
    server.hang = true;
    auto service = makeService(150ms);
    vovedi::test::run(service->sendMessage(QStringLiteral("hello")));
    EXPECT_EQ(service->messages().back().text,
            QStringLiteral(
                    "⚠️ **Connection Error:** Unable to connect to the AI service. Error: No answer "
                    "within "
                    "0.15 seconds"));
}

TEST_F(RemoteFixture, KeyIsNeverSentInTheClearToAnotherComputer)
{
    auto service = makeService();
    store.setString(QLatin1String(RemoteChatModel::kChatApiBaseUrlKey), QStringLiteral("http://192.0.2.1"));
    vovedi::test::run(service->sendMessage(QStringLiteral("hello")));
    EXPECT_TRUE(service->messages().back().text.contains(QStringLiteral("refusing to send the API key over "
                                                                        "unencrypted HTTP")));
    EXPECT_TRUE(server.seenBody.empty());
}

// Each phrase, including slang and a typographic apostrophe, must go to the local engine exactly
// once and turn on the crisis highlight, and none may reach the remote server.
TEST_F(RemoteFixture, CrisisMessagesAreAnsweredOnThisComputerAndHighlightTheHelp)
{
    server.body = reply(R"("A remote answer.")");
    engine.reply = QStringLiteral("offline crisis reply");
    auto service = makeService();
    const char *crisisMessages[] = {
            "I want to end it all",
            "i dont wanna be alive anymore",
            "I’m just a burden to everyone",
            "I've been stockpiling my meds",
            "gonna kms",
    };
    for (const char *message : crisisMessages) {
        SCOPED_TRACE(message);
        // Cleared before each message so that the size check counts only this send.
        engine.requests.clear();
        vovedi::test::run(service->sendMessage(QString::fromUtf8(message)));
        EXPECT_EQ(service->messages().back().text, QStringLiteral("offline crisis reply"));
        ASSERT_EQ(engine.requests.size(), 1);
        EXPECT_EQ(engine.requests.front().message, QString::fromUtf8(message));
        EXPECT_TRUE(service->lastReplyWasCrisis());
    }
    {
        // Locked because the handler writes seenBody on the server thread.
        std::lock_guard lock(server.mutex);
        EXPECT_TRUE(server.seenBody.empty()) << "a crisis message reached the remote model";
    }

    // An ordinary message still goes to the configured model, and the help is no longer
    // highlighted.
    engine.requests.clear();
    // The phrase holds a word close to the crisis wording yet must be treated as ordinary and go
    // to the remote model.
    vovedi::test::run(service->sendMessage(QStringLiteral("I'm dying of laughter")));
    EXPECT_EQ(service->messages().back().text, QStringLiteral("A remote answer."));
    EXPECT_TRUE(engine.requests.isEmpty());
    EXPECT_FALSE(service->lastReplyWasCrisis());
}

// The crisis flag follows the stored history: after historySaved completes and a new service loads
// the same preference store, the flag is set again, and clearing the history turns it off.
TEST_F(RemoteFixture, HighlightFollowsTheStoredHistoryAcrossARestart)
{
    engine.reply = QStringLiteral("offline crisis reply");
    auto service = makeService();
    vovedi::test::run(service->sendMessage(QStringLiteral("I feel so trapped.")));
    ASSERT_TRUE(service->lastReplyWasCrisis());
    // Awaited so that the history is written before the service is destroyed and rebuilt.
    vovedi::test::run(service->historySaved());
    service.reset();

    service = makeService();
    EXPECT_TRUE(service->lastReplyWasCrisis());
    service->clearChatHistory();
    EXPECT_FALSE(service->lastReplyWasCrisis());
}
