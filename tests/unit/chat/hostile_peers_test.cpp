// The three outside services - the remote chat model, the voice synthesis and the sound
// server - answered by a peer that misbehaves: it hangs, trickles, closes early, floods,
// sends invalid UTF-8 or JSON of the wrong shape, or refuses. Each row names what the user is
// shown (or, for the voice, what is logged before the reply is spoken by text-to-speech), and
// the time limit and the size cap hold while the answer is read.
#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "services/chat/pi_service.h"
#include "services/chat/remote_chat_model.h"
#include "services/chat/speech_output.h"

#include "coro.h"
#include "fake_audio_devices.h"
#include "fake_secure_store.h"
#include "fake_speech.h"
#include "hostile_peer.h"
#include "log_capture.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace std::chrono_literals;
using vovedi::test::HostilePeer;
using Behaviour = HostilePeer::Behaviour;

namespace {

// The time limit handed to every client. The expected "No answer within 0.4 seconds" text and the
// elapsed bounds below follow from it.
constexpr auto kLimit = 400ms;

// Selects which client ask drives against the peer.
enum class Service { chatModel, voice, soundServer };

struct Outcome {
    QString shown;      // the chat's text, the sound's failure, or the voice's log lines
    bool spokenByTts = false;
    std::uint64_t peerSent = 0; // body bytes the peer got out when the client gave up
    // Milliseconds from just before the request to its end, so building the client is not counted.
    qint64 elapsedMs = 0;
};

struct PeerFixture : ::testing::Test {
    vovedi::test::TempData data;
    vovedi::PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
    vovedi::test::FakeSecureStore secureStore;
    vovedi::ManualClock clock;
    vovedi::HttpClient http;

    // Points the chosen client at the peer through the preference store, builds it with kLimit and
    // times only the request itself. It collects what the user would be shown; for the voice that
    // is every log line, joined with newlines, plus whether text-to-speech said exactly the reply.
    Outcome ask(Service service, HostilePeer &peer)
    {
        Outcome outcome;
        QElapsedTimer elapsed;
        switch (service) {
        case Service::chatModel: {
            // The base URL is stored before the model is built from the store.
            store.setString(QLatin1String(vovedi::RemoteChatModel::kChatApiBaseUrlKey), peer.url().toString());
            vovedi::RemoteChatModel model(store, http, kLimit);
            elapsed.start();
            outcome.shown = vovedi::test::run(
                    model.getResponse(QStringLiteral("sk-test"), std::nullopt, QStringLiteral("hello"))).text;
            break;
        }
        case Service::soundServer: {
            // Host and port are set before the PiService is built on the store.
            store.setString(QLatin1String(vovedi::PiService::kPiServerHostKey), QStringLiteral("127.0.0.1"));
            store.setInt(QLatin1String(vovedi::PiService::kPiServerPortKey), peer.port());
            vovedi::PiService pi(store, http, kLimit);
            elapsed.start();
            const auto played = vovedi::test::run(pi.playAudio(QStringLiteral("rain")));
            // An accepted sound shows as "accepted", anything else as the failure text the cases
            // look for.
            outcome.shown = played.accepted ? QStringLiteral("accepted") : played.failure;
            break;
        }
        case Service::voice: {
            // The voice key and host are set before SpeechOutput is built from the store and
            // secure store.
            secureStore.values.insert(QLatin1String(vovedi::SpeechOutput::kVoiceApiKeyKey), QStringLiteral("voice-key"));
            store.setString(QLatin1String(vovedi::SpeechOutput::kVoiceHostKey), peer.url().toString());
            // Stays null unless the factory is called. The check below then counts the reply as
            // not spoken.
            vovedi::test::FakeTextToSpeech *tts = nullptr;
            // Built with the data path, a text-to-speech factory that records the instance it
            // makes, an audio-player factory and kLimit.
            vovedi::SpeechOutput speech({store, secureStore, http, clock,
                    {data.path(),
                            [&tts]() -> std::unique_ptr<vovedi::TextToSpeech> {
                                auto made = std::make_unique<vovedi::test::FakeTextToSpeech>();
                                tts = made.get();
                                return made;
                            },
                            [] { return std::make_unique<vovedi::test::FakeAudioPlayer>(); }, kLimit}});
            // Capture starts after SpeechOutput is built, so only lines from speaking are
            // collected.
            vovedi::test::LogCapture log;
            elapsed.start();
            vovedi::test::run(speech.speakReply(QStringLiteral("Breathe with me.")));
            outcome.shown = log.texts().join(u'\n');
            outcome.spokenByTts = tts && tts->spoken == QStringList {QStringLiteral("Breathe with me.")};
            break;
        }
        }
        outcome.elapsedMs = elapsed.elapsed();
        outcome.peerSent = peer.bodyBytesSent();
        return outcome;
    }
};

// Prefix of every chat transport failure; the cases append the reason reported.
const QString kChatFailure = QStringLiteral("⚠️ **Connection Error:** Unable to connect to the AI service. Error: ");
// A script that sets only the misbehaviour; every other field keeps its default.
HostilePeer::Script does(Behaviour behaviour)
{
    HostilePeer::Script script;
    script.behaviour = behaviour;
    return script;
}

// A script that answers normally with the given status, content type and body; the last field is
// left empty.
HostilePeer::Script answers(int status, std::string contentType, std::string body)
{
    return {Behaviour::answer, status, std::move(contentType), std::move(body), {}};
}

// Prefix of the voice's logged synthesis failures; the cases append the reason.
const QString kVoiceFailure = QStringLiteral("🎤 Speech synthesis error: ");

} // namespace

TEST_F(PeerFixture, EachServiceCopesWithEachMisbehaviour)
{
    // The reply text ends in two bytes that are not valid UTF-8. The expected text shows each one
    // replaced by U+FFFD rather than the reply being rejected.
    const std::string invalidUtf8Reply = "{\"choices\":[{\"message\":{\"content\":\"I hear you \xff\xfe\"}}]}";
    struct Case {
        const char *name;
        Service service;
        HostilePeer::Script script;
        QString shown; // contained in what was shown
    };
    // The caps are 1048576 bytes (1 MiB) for chat and 10485760 bytes (10 MiB) for voice, both well
    // under the 100 MB the peer offers.
    const QString overChatCap = kChatFailure + QStringLiteral("The answer is larger than 1048576 bytes");
    const QString overVoiceCap = kVoiceFailure + QStringLiteral("The answer is larger than 10485760 bytes");
    const QString tooLate = QStringLiteral("No answer within 0.4 seconds");
    const QString noPi = QStringLiteral("Cannot connect to Pi server");
    // The sound server reports every transport failure, and an answer that is not an object, alike
    // as "Cannot connect to Pi server", while chat and voice add the reason. A bad byte in the
    // sound status means it no longer reads as success, so the sound is declined. For chat, an
    // answer of the wrong shape gets an apology, while a first choice without text is reported as
    // a connection error.
    const Case cases[] = {
            {"chat model hangs", Service::chatModel, does(Behaviour::hang), kChatFailure + tooLate},
            {"chat model trickles", Service::chatModel, does(Behaviour::trickle), kChatFailure + tooLate},
            {"chat model closes early", Service::chatModel, does(Behaviour::closeEarly), kChatFailure},
            {"chat model floods 100 MB", Service::chatModel, does(Behaviour::flood), overChatCap},
            {"chat model announces 100 MB", Service::chatModel, does(Behaviour::floodLength), overChatCap},
            {"chat model sends invalid UTF-8", Service::chatModel, answers(200, "application/json", invalidUtf8Reply),
                    QStringLiteral("I hear you \uFFFD\uFFFD")},
            {"chat model answers the wrong shape", Service::chatModel,
                    answers(200, "application/json", R"({"choices":{"message":"hi"}})"),
                    QStringLiteral("I apologize, but I received an unexpected response format from the AI service.")},
            {"chat model's reply is not text", Service::chatModel,
                    answers(200, "application/json", R"({"choices":[{"message":{"content":42}}]})"),
                    kChatFailure + QStringLiteral("the answer's first choice has no text")},
            {"chat model answers 401", Service::chatModel, answers(401, "application/json", "{}"),
                    QStringLiteral("⚠️ **Authentication Error:** The AI service credentials are invalid.")},
            {"chat model answers 429", Service::chatModel, answers(429, "application/json", "{}"),
                    QStringLiteral("⚠️ **Rate Limit Error:** Too many requests to the AI service.")},
            {"chat model answers 500", Service::chatModel, answers(500, "text/html", "<h1>oops</h1>"),
                    QStringLiteral("⚠️ **Server Error:** The AI service is experiencing technical difficulties.")},

            {"voice hangs", Service::voice, does(Behaviour::hang), kVoiceFailure + tooLate},
            {"voice trickles", Service::voice, does(Behaviour::trickle), kVoiceFailure + tooLate},
            {"voice closes early", Service::voice, does(Behaviour::closeEarly), kVoiceFailure},
            {"voice floods 100 MB", Service::voice, does(Behaviour::flood), overVoiceCap},
            {"voice announces 100 MB", Service::voice, does(Behaviour::floodLength), overVoiceCap},
            {"voice refuses in invalid UTF-8", Service::voice, answers(401, "application/json", "{\"detail\":\"\xff\xfe\"}"),
                    QStringLiteral("🎤 ElevenLabs API error: 401 - {\"detail\":\"\uFFFD\uFFFD\"}")},
            {"voice answers JSON, not a recording", Service::voice,
                    answers(200, "application/json", R"({"detail":{"status":"ok"}})"),
                    kVoiceFailure + QStringLiteral("the answer is not a recording (application/json)")},
            {"voice answers 401", Service::voice, answers(401, "application/json", "{}"),
                    QStringLiteral("🎤 ElevenLabs API error: 401")},
            {"voice answers 429", Service::voice, answers(429, "application/json", "{}"),
                    QStringLiteral("🎤 ElevenLabs API error: 429")},
            {"voice answers 500", Service::voice, answers(500, "text/plain", "down"),
                    QStringLiteral("🎤 ElevenLabs API error: 500 - down")},

            {"sound server hangs", Service::soundServer, does(Behaviour::hang), noPi},
            {"sound server trickles", Service::soundServer, does(Behaviour::trickle), noPi},
            {"sound server closes early", Service::soundServer, does(Behaviour::closeEarly), noPi},
            {"sound server floods 100 MB", Service::soundServer, does(Behaviour::flood), noPi},
            {"sound server announces 100 MB", Service::soundServer, does(Behaviour::floodLength), noPi},
            {"sound server sends invalid UTF-8", Service::soundServer,
                    answers(200, "application/json", "{\"status\":\"succ\xff" "ess\"}"),
                    QStringLiteral("the Pi server did not accept it")},
            {"sound server answers the wrong shape", Service::soundServer,
                    answers(200, "application/json", R"(["success"])"), noPi},
            {"sound server answers 401", Service::soundServer, answers(401, "application/json", "{}"),
                    QStringLiteral("Pi server error")},
            {"sound server answers 429", Service::soundServer, answers(429, "application/json", "{}"),
                    QStringLiteral("Pi server error")},
            {"sound server answers 500", Service::soundServer, answers(500, "application/json", "{}"),
                    QStringLiteral("Pi server error")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer for each case, so the byte count and the request flag belong to that case
        // alone.
        HostilePeer peer(c.script);
        const Outcome outcome = ask(c.service, peer);
        // Every case must reach the peer, so the outcome comes from its behaviour and not from a
        // refusal before sending.
        EXPECT_TRUE(peer.sawRequest());
        EXPECT_TRUE(outcome.shown.contains(c.shown)) << outcome.shown.toStdString();
        if (c.service == Service::voice) { // no recording: the reply is spoken all the same
            EXPECT_TRUE(outcome.spokenByTts) << outcome.shown.toStdString();
        }

        const Behaviour behaviour = c.script.behaviour;
        if (behaviour == Behaviour::hang || behaviour == Behaviour::trickle) {
            // The limit covers the whole exchange, however the peer paces its bytes. Qt's
            // coarse timers may fire up to 5 % early.
            EXPECT_GE(outcome.elapsedMs, 380);
            EXPECT_LT(outcome.elapsedMs, 1400);
        }
        if (behaviour == Behaviour::flood || behaviour == Behaviour::floodLength) {
            // The cap stops the reading, not the end of the answer: Qt's network thread takes
            // some megabytes ahead of the abort, never the 100 MB offered.
            EXPECT_LT(outcome.peerSent, 64ull * 1024 * 1024) << outcome.peerSent;
        }
    }
}
