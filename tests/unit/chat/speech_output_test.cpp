// Speaking the remote model's replies: the voice-synthesis request against a loopback server,
// the recording saved and played through a fake player, the text-to-speech fall-back, and the
// chat's use of it (remote replies spoken before they are shown, nothing else ever spoken).

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "services/chat/ai_service.h"
#include "services/chat/pi_service.h"
#include "services/chat/remote_chat_model.h"
#include "services/chat/speech_output.h"
#include "services/settings/outside_services_settings.h"

#include "coro.h"
#include "fake_audio_devices.h"
#include "fake_secure_store.h"
#include "fake_speech.h"
#include "log_capture.h"
#include "loopback_http_server.h"
#include "scripted_reply_engine.h"
#include "speech_audio.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using vovedi::AiService;
using vovedi::SpeechOutput;
using vovedi::test::FakeAudioPlayer;
using vovedi::test::FakeTextToSpeech;
using vovedi::test::LogCapture;
using vovedi::test::LoopbackHttpServer;

namespace {

// A recognisable key that the tests search for in the log to show it never appears there.
const QString kVoiceKey = QStringLiteral("voice-key-0123456789");
// Used both as the text sent for synthesis and as the reply the chat tests expect to be shown.
const QString kReply = QStringLiteral("Take a slow breath with me.");

// The voice-synthesis service: answers every voice's path as told and keeps what it was sent.
struct VoiceServer {
    // One entry per request: path carries the voice id and key is the value of the key header the
    // voice service reads.
    struct Seen {
        std::string path, key, contentType, body;
    };
    LoopbackHttpServer http;
    std::mutex mutex;
    std::condition_variable released;
    bool hang = false;
    bool release = false;
    int status = 200;
    std::string body = "ID3-first-recording";
    // Appended by the handler under mutex; requests() reads the count under the same lock.
    std::vector<Seen> seen;

    VoiceServer()
    {
        // The pattern matches any voice id after /v1/text-to-speech/, so tests learn which id the
        // client chose from the recorded path.
        http.onPost(R"(/v1/text-to-speech/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            std::unique_lock lock(mutex);
            seen.push_back({req.path, req.get_header_value("xi-api-key"), req.get_header_value("Content-Type"),
                    req.body});
            if (hang)
                released.wait(lock, [&] { return release; });
            res.status = status;
            // A 200 answers with the recording as audio/mpeg; any other status answers with body
            // as JSON, as an error reply would.
            res.set_content(body, status == 200 ? "audio/mpeg" : "application/json");
        });
    }
    // Releases a hung handler before stopping, so the handler's wait ends before the server shuts
    // down.
    ~VoiceServer()
    {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        http.stop();
    }
    size_t requests()
    {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

struct SpeechFixture : ::testing::Test {
    vovedi::test::TempData data;
    vovedi::PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
    vovedi::test::FakeSecureStore secureStore;
    vovedi::ManualClock clock;
    vovedi::HttpClient http;
    VoiceServer server;
    // Set by the factories to the fake they made last; SpeechOutput owns the object through the
    // returned unique_ptr, and the fixture only looks at it.
    FakeTextToSpeech *tts = nullptr;
    FakeAudioPlayer *player = nullptr;
    // When false, the text-to-speech factory returns nullptr, which stands for a device without an
    // engine.
    bool engineAvailable = true;
    // Copied into each new player; false lets a test decide when playback starts, fails or never
    // starts.
    bool playerStartsAtOnce = true;

    SpeechFixture()
    {
        // Every test begins with a valid voice key and the loopback host stored, so synthesis goes
        // to VoiceServer unless a case changes them.
        secureStore.values.insert(QLatin1String(SpeechOutput::kVoiceApiKeyKey), kVoiceKey);
        store.setString(QLatin1String(SpeechOutput::kVoiceHostKey), server.http.url().toString());
    }

    // Builds the Devices bundle: the folder for the recording, a text-to-speech factory, a player
    // factory and the request time limit. The preparation test shows tts is made during
    // construction, while player stays null until a recording is played.
    SpeechOutput::Devices devices(std::chrono::milliseconds limit = 3s)
    {
        return {data.path(),
                [this]() -> std::unique_ptr<vovedi::TextToSpeech> {
                    if (!engineAvailable)
                        return nullptr;
                    auto made = std::make_unique<FakeTextToSpeech>();
                    tts = made.get();
                    return made;
                },
                [this] {
                    auto made = std::make_unique<FakeAudioPlayer>();
                    made->startsAtOnce = playerStartsAtOnce;
                    player = made.get();
                    return made;
                },
                limit};
    }

    std::unique_ptr<SpeechOutput> makeSpeech(std::chrono::milliseconds limit = 3s)
    {
        return std::make_unique<SpeechOutput>(
                SpeechOutput::Dependencies {store, secureStore, http, clock, devices(limit)});
    }

    // Every recording is written under this one fixed name in the temp folder, so each new reply
    // overwrites the last.
    QString audioFile() const { return data.file(QStringLiteral("durazi_rezuvere.mp3")); }

    // Reads the whole file; a missing or unreadable file gives an empty array.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// A successful synthesis: the request goes to the default voice's path with the key in its header
// and a fixed JSON body, the bytes are saved to the temp file, and the player plays that file;
// text-to-speech stays unused and speaking lasts until the player finishes.
TEST_F(SpeechFixture, RecordingIsRequestedSavedPrivatelyAndPlayed)
{
    auto speech = makeSpeech();
    LogCapture log;
    vovedi::test::run(speech->speakReply(kReply));

    ASSERT_EQ(server.requests(), 1u);
    const VoiceServer::Seen &request = server.seen.front();
    EXPECT_EQ(request.path, "/v1/text-to-speech/B4HGJjgLKSwkT8L96JWH");
    EXPECT_EQ(request.key, kVoiceKey.toStdString());
    EXPECT_EQ(request.contentType, "application/json");
    EXPECT_EQ(request.body,
            R"({"text":"Take a slow breath with me.","model_id":"eleven_monolingual_v1","voice_settings":)"
            R"({"stability":0.5,"similarity_boost":0.75,"style":0.0,"use_speaker_boost":true}})");

    ASSERT_TRUE(player);
    EXPECT_EQ(player->played, QStringList {audioFile()});
    EXPECT_EQ(player->playedBytes.front(), QByteArray("ID3-first-recording"));
    // Masking the group and other read bits must leave zero, so only the owner can read the saved
    // recording.
    EXPECT_EQ(QFileInfo(audioFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_TRUE(tts->spoken.isEmpty());
    EXPECT_TRUE(speech->isSpeaking());

    const QStringList expected {
            QStringLiteral("🎤 Voice synthesis enabled, starting..."),
            QStringLiteral("🎤 Starting ElevenLabs voice synthesis..."),
            QStringLiteral("🎤 Speech synthesized successfully"),
            QStringLiteral("🎤 Starting audio playback process..."),
            QStringLiteral("🎤 Initializing audio player..."),
            QStringLiteral("🎤 Audio player initialized successfully"),
            QStringLiteral("🎤 Saving audio file to: ") + audioFile(),
            QStringLiteral("🎤 Audio file saved successfully"),
            QStringLiteral("🎤 Audio player state: playing"),
            QStringLiteral("🎤 Audio playback started successfully"),
    };
    // The whole log is compared line by line, so any added, removed or reordered message fails the
    // test.
    EXPECT_EQ(log.texts(), expected);
    EXPECT_FALSE(log.contains(kVoiceKey));

    // Only when the player finishes does the completion line appear and isSpeaking turn false.
    player->finish();
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Audio playback completed")));
    EXPECT_FALSE(speech->isSpeaking());
}

// Every way synthesis can fail or be skipped must end with the reply spoken by text-to-speech, no
// player made and the key absent from the log; requestSent tells whether the case stops before
// contacting the server (key and URL checks) or after it (error status, timeout, oversize).
TEST_F(SpeechFixture, WithoutARecordingTheReplyIsSpokenByTextToSpeech)
{
    enum class Setup { none, refused, hangs, oversize, noKey, emptyKey, placeholderKey, lockedKeyring, plainHttp };
    struct Case {
        const char *name;
        Setup setup;
        bool requestSent;
        QString logged;
    };
    const QString synthesisError = QStringLiteral("🎤 Speech synthesis error: ");
    const Case cases[] = {
            {"refused", Setup::refused, true,
                    QStringLiteral(R"(🎤 ElevenLabs API error: 401 - {"detail":"invalid_api_key"})")},
            {"no answer in time", Setup::hangs, true, synthesisError + QStringLiteral("No answer within 0.15 seconds")},
            {"answer too large", Setup::oversize, true,
                    synthesisError + QStringLiteral("The answer is larger than 10485760 bytes")},
            {"no key", Setup::noKey, false, QStringLiteral("🎤 No voice synthesis key configured")},
            {"empty key", Setup::emptyKey, false, QStringLiteral("🎤 No voice synthesis key configured")},
            {"placeholder key", Setup::placeholderKey, false, QStringLiteral("🎤 No voice synthesis key configured")},
            {"keyring locked", Setup::lockedKeyring, false, synthesisError + QStringLiteral("the keyring is locked")},
            {"plain http to another computer", Setup::plainHttp, false,
                    synthesisError
                            + QStringLiteral("refusing to send the voice synthesis key over unencrypted HTTP to "
                                             "192.0.2.1")},
    };
    // The server and secure store are shared across cases, so each case first restores a working
    // setup (key, host, a 200 answer) and then applies its one change.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.seen.clear();
        server.status = 200;
        server.hang = false;
        server.body = "ID3-recording";
        secureStore.values.insert(QLatin1String(SpeechOutput::kVoiceApiKeyKey), kVoiceKey);
        secureStore.failReads = false;
        store.setString(QLatin1String(SpeechOutput::kVoiceHostKey), server.http.url().toString());
        switch (c.setup) {
        case Setup::none:
            break;
        case Setup::refused:
            server.status = 401;
            server.body = R"({"detail":"invalid_api_key"})";
            break;
        case Setup::hangs:
            server.hang = true;
            break;
        case Setup::oversize:
            // One byte over 10 MiB (10485760 bytes, the limit quoted in the log), the smallest
            // body that fails an inclusive cap.
            server.body = std::string(10 * 1024 * 1024 + 1, 'x');
            break;
        case Setup::noKey:
            secureStore.values.remove(QLatin1String(SpeechOutput::kVoiceApiKeyKey));
            break;
        case Setup::emptyKey:
            // An empty stored key is treated like a missing one and logs the same line.
            secureStore.values.insert(QLatin1String(SpeechOutput::kVoiceApiKeyKey), QString());
            break;
        case Setup::placeholderKey:
            secureStore.values.insert(
                    QLatin1String(SpeechOutput::kVoiceApiKeyKey), QStringLiteral("IEXL_JDXLKOZILB_PYW_LXB"));
            break;
        case Setup::lockedKeyring:
            // failReads makes the fake secure store fail its reads, which the output reports as a
            // locked keyring.
            secureStore.failReads = true;
            break;
        case Setup::plainHttp:
            // Another host over plain HTTP: the key check refuses before connecting, so no request
            // is counted.
            store.setString(QLatin1String(SpeechOutput::kVoiceHostKey), QStringLiteral("http://192.0.2.1"));
            break;
        }
        // Only the hanging case gets a short limit, and 150 ms shows as 0.15 seconds in the logged
        // error.
        auto speech = makeSpeech(c.setup == Setup::hangs ? 150ms : 3s);
        LogCapture log;
        vovedi::test::run(speech->speakReply(kReply));
        if (c.setup == Setup::hangs) {
            std::lock_guard lock(server.mutex);
            server.release = true; // the handler goes; no later case hangs
        }
        // Wakes the waiting handler in the hanging case; in the other cases nothing waits and the
        // call has no effect.
        server.released.notify_all();

        EXPECT_EQ(server.requests(), c.requestSent ? 1u : 0u);
        EXPECT_TRUE(log.contains(c.logged)) << log.dump();
        EXPECT_TRUE(log.contains(QStringLiteral("🎤 Using Android TTS fallback"))) << log.dump();
        // A fresh SpeechOutput per case means a fresh fake, so exactly one spoken entry is
        // expected.
        EXPECT_EQ(tts->spoken, QStringList {kReply});
        EXPECT_EQ(player, nullptr) << "no recording, so no player";
        EXPECT_TRUE(log.contains(QStringLiteral("🎤 Android TTS started successfully")));
        EXPECT_TRUE(speech->isSpeaking());
        EXPECT_FALSE(log.contains(kVoiceKey));
    }
}

// Replies replace one another: a new recording overwrites the single file and the player is
// stopped before each play, so two plays give two stops; once the key is cleared, text-to-speech
// likewise stops before speaking and leaves the player's count alone.
TEST_F(SpeechFixture, EachNewReplyStopsThePreviousOneOfItsKind)
{
    auto speech = makeSpeech();
    vovedi::test::run(speech->speakReply(QStringLiteral("first")));
    server.body = "ID3-second-recording";
    vovedi::test::run(speech->speakReply(QStringLiteral("second")));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->played, (QStringList {audioFile(), audioFile()}));
    EXPECT_EQ(player->stops, 2); // before each play: the second stopped the first
    EXPECT_EQ(player->playedBytes.back(), QByteArray("ID3-second-recording"));
    EXPECT_EQ(contents(audioFile()), QByteArray("ID3-second-recording"));
    // Only one file matching the prefix exists, so replies do not leave copies behind.
    EXPECT_EQ(QDir(data.path()).entryList({QStringLiteral("durazi_rezuvere*")}, QDir::Files),
            QStringList {QStringLiteral("durazi_rezuvere.mp3")});

    secureStore.values.clear(); // from now on: text-to-speech
    // Taken as a baseline so that only the stops caused by the next two replies are counted.
    const int stopsBefore = tts->stopCount;
    vovedi::test::run(speech->speakReply(QStringLiteral("third")));
    vovedi::test::run(speech->speakReply(QStringLiteral("fourth")));
    EXPECT_EQ(tts->spoken, (QStringList {QStringLiteral("third"), QStringLiteral("fourth")}));
    EXPECT_EQ(tts->stopCount - stopsBefore, 2);
    EXPECT_EQ(player->stops, 2) << "text-to-speech leaves the recording alone";
}

// Text-to-speech is set up once, at construction, with fixed language, rate, volume and pitch; two
// replies through the fallback must not log the set-up again.
TEST_F(SpeechFixture, TextToSpeechIsPreparedOnceWithTheCompanionsVoice)
{
    // The capture starts before makeSpeech so that the set-up line logged during construction is
    // caught.
    LogCapture log;
    auto speech = makeSpeech();
    ASSERT_TRUE(tts);
    EXPECT_EQ(tts->language, QStringLiteral("en-US"));
    EXPECT_DOUBLE_EQ(tts->speechRate, 0.5);
    EXPECT_DOUBLE_EQ(tts->volume, 1.0);
    EXPECT_DOUBLE_EQ(tts->pitch, 0.7);
    EXPECT_EQ(log.count(QStringLiteral("🎤 Android TTS initialized successfully")), 1);
    secureStore.values.clear();
    vovedi::test::run(speech->speakReply(kReply));
    vovedi::test::run(speech->speakReply(kReply));
    EXPECT_EQ(log.count(QStringLiteral("🎤 Android TTS initialized successfully")), 1);
}

// A start result of 0 or -1 counts as failure and is logged with its value, a thrown error is
// logged with its text, and a missing engine is reported at construction and again when speaking;
// in every case nothing is left speaking.
TEST_F(SpeechFixture, TextToSpeechThatDoesNotStartIsLoggedAndLeavesNothingSpeaking)
{
    struct Case {
        const char *name;
        bool engine;
        int answer;
        QString failure;
        QString logged;
    };
    const Case cases[] = {
            {"answers 0", true, 0, {}, QStringLiteral("🎤 Android TTS failed to start, result: 0")},
            {"answers -1", true, -1, {}, QStringLiteral("🎤 Android TTS failed to start, result: -1")},
            {"throws", true, 1, QStringLiteral("engine gone"), QStringLiteral("🎤 Voice synthesis error: engine gone")},
            {"no engine", false, 1, {}, QStringLiteral("🎤 TTS not initialized, cannot speak")},
    };
    // Without a voice key, every case goes straight to text-to-speech.
    secureStore.values.clear();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engineAvailable = c.engine;
        // Reset so that a fake left from the previous case is not taken for one made by this
        // SpeechOutput.
        tts = nullptr;
        LogCapture log;
        auto speech = makeSpeech();
        // tts is set only when the factory made an engine; the no-engine case instead expects the
        // set-up error logged during construction.
        if (tts) {
            // In the throws case the answer is 1, so the logged error can only come from the
            // failure set next.
            tts->speakAnswer = c.answer;
            tts->failure = c.failure;
        } else {
            EXPECT_TRUE(log.contains(QStringLiteral("🎤 Error initializing Android TTS: "))) << log.dump();
        }
        vovedi::test::run(speech->speakReply(kReply));
        EXPECT_TRUE(log.contains(c.logged)) << log.dump();
        EXPECT_FALSE(log.contains(QStringLiteral("🎤 Android TTS started successfully")));
        EXPECT_FALSE(speech->isSpeaking());
    }
}

// Once a recording exists, a failed playback is logged and text-to-speech is not used instead; the
// causes are a player that reports an error, one that stays silent for the 5 s the manual clock
// measures, and a temp folder that does not exist.
TEST_F(SpeechFixture, PlaybackThatFailsIsLoggedWithoutFallingBack)
{
    enum class Failure { playerFails, neverStarts, unwritableFolder };
    struct Case {
        const char *name;
        Failure failure;
        QString logged;
    };
    const Case cases[] = {
            {"player fails", Failure::playerFails, QStringLiteral("🎤 Audio playback error: no decoder for this file")},
            {"never starts", Failure::neverStarts,
                    QStringLiteral("🎤 Audio playback error: playback did not start within 5 seconds")},
            {"folder gone", Failure::unwritableFolder, QStringLiteral("🎤 Audio playback error: cannot create the audio file")},
    };
    playerStartsAtOnce = false; // it starts, fails or stays silent as the case says
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and a SpeechOutput built directly, so the missing folder
        // affects only its own case.
        vovedi::test::TempData folder;
        SpeechOutput::Devices chosen = devices();
        // For the unwritable case the path names a subfolder that was never created.
        chosen.tempDir = c.failure == Failure::unwritableFolder ? folder.file(QStringLiteral("missing")) : folder.path();
        SpeechOutput speech({store, secureStore, http, clock, std::move(chosen)});
        LogCapture log;
        // Kept as a pending task rather than run at once, so the test can act while playback is
        // under way.
        QCoro::Task<void> speaking = speech.speakReply(kReply);
        // Waits until the player has been asked to play; the missing-folder case fails while
        // saving, before anything is played, so there is nothing to wait for.
        if (c.failure != Failure::unwritableFolder) {
            ASSERT_TRUE(vovedi::test::processEventsUntil([&] { return player != nullptr && !player->played.isEmpty(); }));
        }
        if (c.failure == Failure::playerFails)
            player->fail(QStringLiteral("no decoder for this file"));
        if (c.failure == Failure::neverStarts) {
            // 4999 ms is just under the 5 s start limit, so no error yet; the last 1 ms reaches
            // the limit exactly.
            clock.advance(4999ms);
            EXPECT_TRUE(log.contains(QStringLiteral("🎤 Saving audio file to: ")));
            EXPECT_FALSE(log.contains(QStringLiteral("🎤 Audio playback error: ")));
            clock.advance(1ms);
        }
        vovedi::test::run(std::move(speaking));
        EXPECT_TRUE(log.contains(c.logged)) << log.dump();
        EXPECT_TRUE(tts->spoken.isEmpty()) << "a failed playback is not spoken instead";
        EXPECT_FALSE(speech.isSpeaking());
        // Cleared so that the next case waits for its own player.
        player = nullptr;
    }
}

// stopSpeaking stops whichever output is active, the player while a recording plays and
// text-to-speech once it has taken over, and both times isSpeaking turns false; changes counts
// each emission of changed.
TEST_F(SpeechFixture, StopSilencesWhateverIsSpeaking)
{
    auto speech = makeSpeech();
    int changes = 0;
    QObject::connect(speech.get(), &SpeechOutput::changed, [&] { ++changes; });
    vovedi::test::run(speech->speakReply(kReply));
    ASSERT_TRUE(speech->isSpeaking());
    const int playerStops = player->stops;
    speech->stopSpeaking();
    EXPECT_EQ(player->stops, playerStops + 1);
    EXPECT_FALSE(speech->isSpeaking());
    EXPECT_GT(changes, 0);

    // Without a key, the next reply goes to text-to-speech.
    secureStore.values.clear();
    vovedi::test::run(speech->speakReply(kReply));
    ASSERT_TRUE(speech->isSpeaking());
    const int ttsStops = tts->stopCount;
    speech->stopSpeaking();
    EXPECT_EQ(tts->stopCount, ttsStops + 1);
    EXPECT_FALSE(speech->isSpeaking());
}

TEST_F(SpeechFixture, SettingsChooseTheVoiceAndCanSilenceReplies)
{
    vovedi::OutsideServicesSettings settings(store, secureStore);
    // Speaking replies is on by default.
    EXPECT_TRUE(settings.speakReplies());
    // The voice id is trimmed before it is stored, so " Voice2_abc " becomes Voice2_abc; an empty
    // returned text means the setting was accepted.
    EXPECT_EQ(vovedi::test::run(settings.setVoiceId(QStringLiteral(" Voice2_abc "))), QString());
    // An id holding path characters is rejected with a non-empty error text.
    EXPECT_FALSE(vovedi::test::run(settings.setVoiceId(QStringLiteral("../admin"))).isEmpty());
    auto speech = makeSpeech();
    vovedi::test::run(speech->speakReply(kReply));
    ASSERT_EQ(server.requests(), 1u);
    EXPECT_EQ(server.seen.front().path, "/v1/text-to-speech/Voice2_abc");

    EXPECT_EQ(vovedi::test::run(settings.setSpeakReplies(false)), QString());
    LogCapture log;
    vovedi::test::run(speech->speakReply(QStringLiteral("quiet please")));
    // Still one request: with replies silenced, speakReply neither sends, speaks nor plays, and
    // only logs that it is off.
    EXPECT_EQ(server.requests(), 1u);
    EXPECT_TRUE(tts->spoken.isEmpty());
    // The one play comes from the first reply; the silenced reply added none.
    EXPECT_EQ(player->played.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Speak replies is off"))) << log.dump();
}

namespace {

// The chat model: answers as told.
struct ModelServer {
    LoopbackHttpServer http;
    int status = 200;
    std::string body;

    ModelServer()
    {
        http.onPost("/v1/chat/completions", [this](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    // Nothing ever waits in this handler, so stopping is all the destructor has to do.
    ~ModelServer() { http.stop(); }
};

// Puts a chat service on top of the speech fixture, so replies pass through the same VoiceServer,
// fakes and clock.
struct SpeakingChatFixture : SpeechFixture {
    vovedi::test::ScriptedReplyEngine engine;
    vovedi::PiService pi {store, http};
    ModelServer model;

    SpeakingChatFixture()
    {
        // The local engine answers with this text whenever the chat does not use the remote model.
        engine.reply = QStringLiteral("offline answer");
        secureStore.values.insert(QLatin1String(AiService::kApiKeyKey), QStringLiteral("sk-chat-key"));
        store.setString(QLatin1String(vovedi::RemoteChatModel::kChatApiBaseUrlKey), model.http.url().toString());
        // The content equals kReply, which the first chat test expects to be shown.
        model.body = R"({"choices":[{"message":{"role":"assistant","content":"Take a slow breath with me."}}]})";
    }

    std::unique_ptr<AiService> makeChat()
    {
        AiService::Dependencies dependencies {store, secureStore, engine, pi, clock, http, 3s};
        // Setting speech makes the chat speak through the fixture's fakes and VoiceServer with a 3
        // s limit.
        dependencies.speech = devices();
        auto chat = std::make_unique<AiService>(std::move(dependencies));
        // Awaited so that the chat key is loaded before any message is sent.
        vovedi::test::run(chat->loadApiKey());
        return chat;
    }
};

} // namespace

// With playback held back, the send stays pending, the loading flag stays on and the last message
// is still the user's until player->start runs; only then is the reply shown and the send
// completes.
TEST_F(SpeakingChatFixture, RemoteReplyIsShownOnlyOnceItsSpeechHasStarted)
{
    playerStartsAtOnce = false; // playback starts when the test says so
    auto chat = makeChat();
    QCoro::Task<void> sending = chat->sendMessage(QStringLiteral("I can't sleep"));
    // Pumps events until the recording has been handed to the player.
    ASSERT_TRUE(vovedi::test::processEventsUntil([&] { return player && player->played.size() == 1; }));
    EXPECT_TRUE(chat->isLoading()) << "the typing indicator stays while the reply waits";
    EXPECT_EQ(chat->messages().back().text, QStringLiteral("I can't sleep"));
    // Not speaking yet, because the fake player has not started.
    EXPECT_FALSE(chat->isSpeaking());
    player->start();
    vovedi::test::run(std::move(sending));
    EXPECT_FALSE(chat->isLoading());
    EXPECT_EQ(chat->messages().back().text, kReply);

    chat->stopSpeaking();
    EXPECT_FALSE(chat->isSpeaking());
}

// Only non-empty text from the remote model is spoken; offline replies, identity answers, sound
// commands, failure texts, unexpected shapes and empty content make no voice request, and
// text-to-speech is never used in these cases.
TEST_F(SpeakingChatFixture, OnlyTheRemoteModelsOwnWordsAreSpoken)
{
    struct Case {
        const char *name;
        const char *message;
        bool chatKey;
        int status;
        std::string body;
        bool spoken;
    };
    const Case cases[] = {
            {"remote reply", "hello", true, 200, R"({"choices":[{"message":{"content":"Hi there"}}]})", true},
            {"offline reply", "hello", false, 200, {}, false},
            {"identity answer", "who are you", true, 200, {}, false},
            {"sound command", "play rain", true, 200, {}, false},
            {"failure text", "hello", true, 500, "{}", false},
            {"unexpected shape", "hello", true, 200, R"({"choices":[]})", false},
            {"empty reply", "hello", true, 200, R"({"choices":[{"message":{"content":""}}]})", false},
    };
    // The stored PiService port is a closed loopback one, so nothing listens there for any case.
    store.setInt(QLatin1String(vovedi::PiService::kPiServerPortKey), vovedi::test::closedLoopbackPort());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the chat key, the service answers through the local engine, which gives the
        // offline case.
        if (c.chatKey)
            secureStore.values.insert(QLatin1String(AiService::kApiKeyKey), QStringLiteral("sk-chat-key"));
        else
            secureStore.values.remove(QLatin1String(AiService::kApiKeyKey));
        server.seen.clear();
        model.status = c.status;
        model.body = c.body;
        // A fresh chat per case, so loadApiKey reads the key state just set.
        auto chat = makeChat();
        vovedi::test::run(chat->sendMessage(QString::fromLatin1(c.message)));
        // Nothing else reaches the voice-synthesis service.
        ASSERT_EQ(server.requests(), c.spoken ? 1u : 0u);
        if (c.spoken) {
            // The voice request carries the remote model's text, not the message that was sent.
            EXPECT_NE(server.seen.front().body.find("\"text\":\"Hi there\""), std::string::npos);
            EXPECT_EQ(player->played.size(), 1);
        }
        EXPECT_TRUE(tts->spoken.isEmpty());
    }
}
