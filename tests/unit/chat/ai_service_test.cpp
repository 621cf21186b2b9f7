/*
 * Exercises AiService on a preference store in a temporary file, with FakeSecureStore holding the
 * API key, ScriptedReplyEngine as the offline engine, ManualClock for timestamps and a PiService
 * reaching a loopback HTTP server. Each makeService call builds a new PiService and AiService and
 * runs the key lookup, so secure-store contents and the sound time limit must be in place before
 * it. SoundServer records the audio_type of each request and answers with the status and body a
 * test sets. The tests check how a message is routed, how sound-server answers become replies and
 * log lines, and how history and the key are stored.
 */
#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "core/sqlite.h"
#include "platform/http_client.h"
#include "services/chat/ai_service.h"
#include "services/chat/pi_service.h"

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
using vovedi::PiService;
using vovedi::test::LogCapture;
using vovedi::test::LoopbackHttpServer;
using Json = nlohmann::ordered_json;

namespace {

// Compared verbatim with the reply to identity questions, including the blank line and the
// spacing.
const QString kIdentity = QStringLiteral(
        "I am Vovedi, an advanced AI mental health companion and wellness guide. I embody the synthesis of "
        "ancient "
        "healing wisdom and cutting-edge psychological insights, designed to facilitate your journey toward "
        "emotional wholeness and spiritual awakening. \n\nAs your compassionate guide, I draw from the "
        "depths of "
        "psychology, philosophy, neuroscience, and spiritual traditions to offer you both emotional "
        "sanctuary and "
        "practical wisdom for navigating life's complexities. I am here not merely as an assistant, but as a "
        "gentle "
        "companion for your soul's evolution toward inner peace and authentic self-discovery.");

// A stand-in for the sound server: records the sounds asked for and answers as told.
struct SoundServer {
    LoopbackHttpServer http;
    // Taken by the request handler while it records a sound and reads the status and body it
    // answers with.
    std::mutex mutex;
    QStringList sounds;
    // The status and body sent with every answer. Tests change them between requests, and the
    // defaults are an accepted sound.
    int status = 200;
    std::string body = R"({"status":"success"})";

    SoundServer()
    {
        // Each POST body is parsed as JSON, and its audio_type string is recorded before the
        // chosen answer is sent.
        http.onPost("/api/play_audio", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex);
            sounds.push_back(
                    QString::fromStdString(Json::parse(req.body).at("audio_type").get<std::string>()));
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
};

struct ChatFixture : ::testing::Test {
    vovedi::test::TempData data;
    vovedi::PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
    vovedi::test::FakeSecureStore secureStore;
    vovedi::test::ScriptedReplyEngine engine;
    vovedi::ManualClock clock;
    vovedi::HttpClient http;
    // Read only when makeService builds the PiService, so a change applies only to services made
    // afterwards.
    std::chrono::milliseconds soundTimeLimit = 2s;
    // Replaced on each makeService call. The tests let a previous service go out of scope before
    // making the next one.
    std::unique_ptr<PiService> pi;

    // The cases recognise the offline path by this reply.
    ChatFixture() { engine.reply = QStringLiteral("offline answer"); }

    std::unique_ptr<AiService> makeService()
    {
        pi = std::make_unique<PiService>(store, http, soundTimeLimit);
        auto service = std::make_unique<AiService>(
                AiService::Dependencies {store, secureStore, engine, *pi, clock, http, 2s});
        // The key lookup finishes here. Secure-store setup must therefore come before makeService,
        // and the lookup's log lines appear during this call.
        vovedi::test::run(service->loadApiKey());
        return service;
    }

    // The sound server's port is kept as this integer preference, which the PiService uses to
    // reach it.
    void useSoundServerPort(int port) { store.setInt(QLatin1String(PiService::kPiServerPortKey), port); }

    QString lastReply(const AiService &service) { return service.messages().back().text; }
};

} // namespace

TEST_F(ChatFixture, SoundCommandsIdentityAndOfflineAnswersInTheirOrder)
{
    SoundServer server;
    useSoundServerPort(server.http.port());
    struct Case {
        const char *message;
        const char *sound; // nullptr: no request to the sound server
        QString reply;
    };
    // Sound commands match regardless of case and anywhere in the message, so "display rain" plays
    // rain while "play the rain" does not. A sound command wins over an identity question, and the
    // meditation bell wins over ocean even when ocean comes first.
    const Case cases[] = {
            {"Play Rain please", "rain",
                    QStringLiteral("🌧️ Playing rain sounds through your Pi server")},
            {"display rain", "rain", QStringLiteral("🌧️ Playing rain sounds through your Pi server")},
            {"play rain, who are you?", "rain",
                    QStringLiteral("🌧️ Playing rain sounds through your Pi server")},
            {"play ocean or play meditation bell", "meditation_bell",
                    QStringLiteral("🔔 Playing meditation bell through your Pi server")},
            {"PLAY FOREST", "forest", QStringLiteral("🌲 Playing forest sounds through your Pi server")},
            {"play ocean", "ocean", QStringLiteral("🌊 Playing ocean waves through your Pi server")},
            {"play calming music", "calming_music",
                    QStringLiteral("🎵 Playing calming music through your Pi server")},
            {"Who are you?", nullptr, kIdentity},
            {"so, what are you", nullptr, kIdentity},
            {"Explain yourself", nullptr, kIdentity},
            {"who is Vovedi", nullptr, kIdentity},
            {"play the rain", nullptr, QStringLiteral("offline answer")},
            {"hello there", nullptr, QStringLiteral("offline answer")},
    };
    auto service = makeService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each message, so each check sees only what this message caused.
        server.sounds.clear();
        engine.requests.clear();
        vovedi::test::run(service->sendMessage(QString::fromUtf8(c.message)));
        EXPECT_EQ(lastReply(*service), c.reply);
        EXPECT_FALSE(service->isLoading());
        EXPECT_EQ(server.sounds, c.sound ? QStringList {QString::fromLatin1(c.sound)} : QStringList());
        const bool offline = c.reply == QStringLiteral("offline answer");
        // Only the offline path consults the engine: once, with the message unchanged and an empty
        // context.
        ASSERT_EQ(engine.requests.size(), offline ? 1 : 0);
        if (offline) {
            EXPECT_EQ(engine.requests.front().message, QString::fromUtf8(c.message));
            EXPECT_EQ(engine.requests.front().context, vovedi::ReplyContext {}); // the words alone
        }
    }
}

TEST_F(ChatFixture, SoundCommandIsConfirmedOnlyWhenTheServerAcceptsIt)
{
    // answers uses the recording server with the case's status and body. silent takes the request
    // but never replies until released. absent uses the port from closedLoopbackPort.
    enum class Server { answers, silent, absent };
    struct Case {
        const char *name;
        Server server;
        int status;
        std::string body;
        QString reply;
        QString logged; // empty: nothing logged about the sound server
    };
    const QString cannotConnect
            = QStringLiteral("⚠️ Could not play the sound: Cannot connect to Pi server");
    // Only a success status in a JSON object confirms the sound. Another status is a quiet
    // decline, and an HTTP error logs its status and body. Each unreadable, late or missing answer
    // shows the same cannot-connect reply with its own logged reason. The large body is 100000
    // spaces before valid JSON, which is over the 65536-byte cap.
    const Case cases[] = {
            {"accepted", Server::answers, 200, R"({"status":"success","queued":1})",
                    QStringLiteral("🌧️ Playing rain sounds through your Pi server"), {}},
            {"declined", Server::answers, 200, R"({"status":"busy","message":"try later"})",
                    QStringLiteral("⚠️ Could not play the sound: the Pi server did not accept it"), {}},
            {"server error", Server::answers, 500, "boom",
                    QStringLiteral("⚠️ Could not play the sound: Pi server error"),
                    QStringLiteral("Pi server error: 500 - boom")},
            {"not json", Server::answers, 200, "<html>", cannotConnect,
                    QStringLiteral("Pi server connection error: the answer is not valid JSON")},
            {"not an object", Server::answers, 200, R"(["success"])", cannotConnect,
                    QStringLiteral("Pi server connection error: the answer is not a JSON object")},
            {"nested too deeply", Server::answers, 200, std::string(20'000, '[') + std::string(20'000, ']'),
                    cannotConnect,
                    QStringLiteral("Pi server connection error: the answer is nested too deeply")},
            {"too large", Server::answers, 200, std::string(100'000, ' ') + R"({"status":"success"})",
                    cannotConnect,
                    QStringLiteral("Pi server connection error: The answer is larger than 65536 bytes")},
            {"hangs", Server::silent, 0, {}, cannotConnect,
                    QStringLiteral("Pi server connection error: No answer within 0.1 seconds")},
            {"no server", Server::absent, 0, {}, cannotConnect,
                    QStringLiteral("Pi server connection error: ")},
    };
    SoundServer answering;
    // The silent server's handler blocks on this flag, holding its request open until the end of
    // the test.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // Declared after the mutex and condition variable it waits on, so it is destroyed before them.
    LoopbackHttpServer silent;
    silent.onPost("/api/play_audio", [&](const httplib::Request &, httplib::Response &) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the silent server is waited for; the others answer well within the limit.
        soundTimeLimit = c.server == Server::silent ? 100ms : 5s;
        auto service = makeService();
        useSoundServerPort(c.server == Server::answers ? answering.http.port()
                        : c.server == Server::silent   ? silent.port()
                                                       : vovedi::test::closedLoopbackPort());
        // The answering server is set up for every case, even when another server is targeted; it
        // is then simply not contacted.
        answering.status = c.status;
        answering.body = c.body;
        LogCapture log;
        vovedi::test::run(service->sendMessage(QStringLiteral("play rain")));
        EXPECT_EQ(lastReply(*service), c.reply);
        EXPECT_FALSE(service->isLoading());
        // When no log line is expected, nothing mentioning the Pi server may be logged at all, so
        // a decline stays silent.
        if (c.logged.isEmpty()) {
            EXPECT_FALSE(log.contains(QStringLiteral("Pi server"))) << log.dump();
        } else {
            EXPECT_TRUE(log.contains(c.logged)) << log.dump();
        }
    }
    {
        // Lets the blocked handlers return, so no handler is still waiting when the silent server
        // is destroyed.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
}

TEST_F(ChatFixture, OfflineEngineAnswersWithoutAKeyAndItsFailuresHaveTheirOwnText)
{
    struct Case {
        const char *name;
        std::optional<QString> storedKey;
        QString engineAnswer;
        bool engineFails;
        QString reply;
    };
    const QString fallback = QStringLiteral("I'm here to help! Please try asking me something else.");
    // A missing key, an empty key and the placeholder key all count as not configured and go to
    // the offline engine. An empty answer and an engine failure both give the fallback, and only
    // the failure is logged with its text.
    const Case cases[] = {
            {"no key", std::nullopt, QStringLiteral("calm words"), false, QStringLiteral("calm words")},
            {"empty key", QString(), QStringLiteral("calm words"), false, QStringLiteral("calm words")},
            {"placeholder key", QStringLiteral("KVXK_CFQPIK_IBJ_MJT_FWMG"), QStringLiteral("calm words"),
                    false, QStringLiteral("calm words")},
            {"empty answer", std::nullopt, QString(), false, fallback},
            {"engine fails", std::nullopt, QString(), true, fallback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The key is set up before makeService, which looks it up once.
        secureStore.values.clear();
        if (c.storedKey)
            secureStore.values.insert(QLatin1String(AiService::kApiKeyKey), *c.storedKey);
        engine.reply = c.engineAnswer;
        engine.failure = c.engineFails ? QStringLiteral("engine broke") : QString();
        auto service = makeService();
        LogCapture log;
        vovedi::test::run(service->sendMessage(QStringLiteral("I feel a bit low")));
        EXPECT_EQ(lastReply(*service), c.reply);
        // The not-configured line is logged in every case, the placeholder key included.
        EXPECT_TRUE(log.contains(QStringLiteral("❌ OpenAI API key not configured")));
        EXPECT_EQ(log.contains(QStringLiteral("Offline AI failed: engine broke")), c.engineFails);
    }
}

TEST_F(ChatFixture, HistoryIsKeptWithoutLimitAndReloadedAfterARestart)
{
    {
        auto service = makeService();
        // Each message adds the user's line and a reply, so 1000 messages make 2000 entries, and
        // no cap trims the oldest.
        for (int i = 0; i < 1000; ++i) {
            // Advancing first gives message i the timestamp defaultStart + (i + 1) ms. Message 0
            // gets +1 ms, as checked after the reload.
            clock.advance(1ms);
            vovedi::test::run(service->sendMessage(QStringLiteral("message %1").arg(i)));
        }
        EXPECT_EQ(service->messageCount(), 2000);
    }
    store.flush();
    // A second PreferenceStore reads the file afresh after the flush.
    EXPECT_EQ(vovedi::PreferenceStore(store.filePath())
                      .getStringList(QLatin1String(AiService::kHistoryKey))
                      ->size(),
            2000);

    auto reloaded = makeService();
    ASSERT_EQ(reloaded->messageCount(), 2000);
    const vovedi::ChatMessage &first = reloaded->messages().front();
    EXPECT_EQ(first.text, QStringLiteral("message 0"));
    EXPECT_TRUE(first.isUser);
    EXPECT_EQ(first.timestamp, vovedi::ManualClock::defaultStart() + 1ms);
    EXPECT_FALSE(reloaded->messages().back().isUser);
}

TEST_F(ChatFixture, StoredRecordsAreExactAndARecordWithoutTimestampEndsTheLoad)
{
    {
        auto service = makeService();
        vovedi::test::run(service->sendMessage(QStringLiteral("hi")));
    }
    const QStringList stored = *store.getStringList(QLatin1String(AiService::kHistoryKey));
    // Records are compact JSON with text, isUser and timestamp in that order, and the timestamp
    // carries milliseconds.
    EXPECT_EQ(stored.front(),
            QStringLiteral(R"({"text":"hi","isUser":true,"timestamp":"2026-01-05T09:00:00.000"})"));

    // The middle record lacks a timestamp. Loading stops there, so the valid last record is
    // dropped too and one message remains.
    const QStringList damaged {stored.front(), QStringLiteral(R"({"text":"lost","isUser":false})"), stored.back()};
    store.setStringList(QLatin1String(AiService::kHistoryKey), damaged);
    LogCapture log;
    auto service = makeService();
    EXPECT_EQ(service->messageCount(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading chat history: "))) << log.dump();

    // The next save writes the shorter history; the stored one survives it, set aside whole.
    vovedi::test::run(service->sendMessage(QStringLiteral("again")));
    // Awaited, so the write has finished before the file is read.
    EXPECT_TRUE(vovedi::test::run(service->historySaved()));
    // The loaded message plus the new message and its reply: 1 + 2 = 3.
    EXPECT_EQ(vovedi::PreferenceStore(store.filePath()).getStringList(QLatin1String(AiService::kHistoryKey))->size(), 3);
    vovedi::sqlite::Connection db(store.filePath());
    vovedi::sqlite::Statement kept(db, "SELECT value FROM quarantined_preferences WHERE key = ?1");
    kept.bind(1, QLatin1String(AiService::kHistoryKey));
    ASSERT_TRUE(kept.step());
    // The quarantined value is the whole damaged list as a JSON array of its three strings, and
    // exactly one row is kept for the key.
    Json expected = Json::array();
    for (const QString &text : damaged)
        expected.push_back(text.toStdString());
    EXPECT_EQ(Json::parse(kept.columnBytes(0)), expected);
    EXPECT_FALSE(kept.step());
}

TEST_F(ChatFixture, ThinkingFlagCoversTheWholeExchangeAndClearEmptiesTheStore)
{
    SoundServer server;
    useSoundServerPort(server.http.port());
    auto service = makeService();
    // Before the task is run to completion, the flag is already set and the user's message already
    // counted.
    QCoro::Task<void> sending = service->sendMessage(QStringLiteral("play rain"));
    EXPECT_TRUE(service->isLoading());
    EXPECT_EQ(service->messageCount(), 1);
    vovedi::test::run(std::move(sending));
    EXPECT_FALSE(service->isLoading());

    // An empty message adds nothing, so the count stays at the earlier user line plus its reply.
    vovedi::test::run(service->sendMessage(QString())); // ignored
    EXPECT_EQ(service->messageCount(), 2);

    service->clearChatHistory();
    store.flush();
    EXPECT_EQ(service->messageCount(), 0);
    // After clearing, the key holds an empty list rather than being absent.
    EXPECT_EQ(vovedi::PreferenceStore(store.filePath()).getStringList(QLatin1String(AiService::kHistoryKey)),
            QStringList());
}

TEST_F(ChatFixture, KeyLeftInThePreferencesMovesIntoTheSecureStore)
{
    // The key is written as a plain preference. Loading moves it to the secure store and deletes
    // it from the preferences, and the log never shows its value.
    store.setString(QLatin1String(AiService::kApiKeyKey), QStringLiteral("sk-secret-123"));
    LogCapture log;
    auto service = makeService();
    store.flush();
    EXPECT_EQ(
            secureStore.values.value(QLatin1String(AiService::kApiKeyKey)), QStringLiteral("sk-secret-123"));
    EXPECT_FALSE(vovedi::PreferenceStore(store.filePath()).contains(QLatin1String(AiService::kApiKeyKey)));
    EXPECT_TRUE(log.contains(QStringLiteral("API key loaded")));
    EXPECT_FALSE(log.contains(QStringLiteral("sk-secret-123"))) << log.dump();
}

TEST_F(ChatFixture, UnreadableKeyIsLoggedAndCountsAsMissing)
{
    // Every secure-store read fails. The failure is logged with its reason, and the service
    // answers through the offline engine as if no key were stored.
    secureStore.failReads = true;
    LogCapture log;
    auto service = makeService();
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading API key: the keyring is locked"))) << log.dump();
    vovedi::test::run(service->sendMessage(QStringLiteral("hello")));
    EXPECT_EQ(lastReply(*service), QStringLiteral("offline answer"));
}
