// The UI thread while an outside service misbehaves: for the remote chat model, the voice
// synthesis and the sound server, each answered by a peer that hangs, trickles, closes early or
// floods 100 MB, the longest gap between two turns of the event loop while the request runs,
// and how long the request took. A gap longer than a frame (16.7 ms) would be a visible stall.
//
//   bench_hostile_peers [limit-ms]     (each request's time limit; 2000 unless told)

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "services/chat/pi_service.h"
#include "services/chat/remote_chat_model.h"
#include "services/chat/speech_output.h"

#include "fake_audio_devices.h"
#include "fake_secure_store.h"
#include "fake_speech.h"
#include "hostile_peer.h"
#include "temp_data.h"
#include "ui_stall.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoroTask>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using vovedi::test::HostilePeer;
using Behaviour = HostilePeer::Behaviour;

namespace {

// Selects which of the three clients askOnce builds; each row of the table in main pairs one of
// these with a peer behaviour.
enum class Service { chatModel, voice, soundServer };

// State shared by every request in the run: a temporary data folder with the preference store file
// inside it, a fake secure store, a manual clock, one HTTP client and the per-request time limit.
// Members are built in declaration order, so `data` must stay above `store`, which takes its file
// path from it.
struct Peers {
    explicit Peers(std::chrono::milliseconds limit) : limit(limit) { }

    vovedi::test::TempData data;
    vovedi::PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
    vovedi::test::FakeSecureStore secureStore;
    vovedi::ManualClock clock;
    vovedi::HttpClient http;
    // Handed to each service's constructor as its time limit.
    std::chrono::milliseconds limit;
};

// One request of `service` to `peer`, to its end; `done` is set when it returns.
QCoro::Task<void> askOnce(Peers &peers, Service service, const HostilePeer &peer, bool &done)
{
    // Each case writes the peer's address into the store under the key that service reads, then
    // builds a fresh service that lives only for this one request and is destroyed when its case
    // ends.
    switch (service) {
    case Service::chatModel: {
        peers.store.setString(QLatin1String(vovedi::RemoteChatModel::kChatApiBaseUrlKey), peer.url().toString());
        vovedi::RemoteChatModel model(peers.store, peers.http, peers.limit);
        (void)co_await model.getResponse(QStringLiteral("sk-bench"), std::nullopt, QStringLiteral("hello"));
        break;
    }
    // The sound server takes host and port as separate keys, so the peer is reached at the
    // loopback address on its own port rather than through its URL.
    case Service::soundServer: {
        peers.store.setString(QLatin1String(vovedi::PiService::kPiServerHostKey), QStringLiteral("127.0.0.1"));
        peers.store.setInt(QLatin1String(vovedi::PiService::kPiServerPortKey), peer.port());
        vovedi::PiService pi(peers.store, peers.http, peers.limit);
        (void)co_await pi.playAudio(QStringLiteral("rain"));
        break;
    }
    case Service::voice: {
        // The voice service also needs an API key, so one is put into the fake secure store before
        // the service is built.
        peers.secureStore.values.insert(QLatin1String(vovedi::SpeechOutput::kVoiceApiKeyKey), QStringLiteral("voice-key"));
        peers.store.setString(QLatin1String(vovedi::SpeechOutput::kVoiceHostKey), peer.url().toString());
        // Text-to-speech and the audio player come from factories that return fakes, so the
        // request to the peer's URL is the part under load.
        vovedi::SpeechOutput speech({peers.store, peers.secureStore, peers.http, peers.clock,
                {peers.data.path(), [] { return std::make_unique<vovedi::test::FakeTextToSpeech>(); },
                        [] { return std::make_unique<vovedi::test::FakeAudioPlayer>(); }, peers.limit}});
        co_await speech.speakReply(QStringLiteral("Breathe with me."));
        break;
    }
    }
    // Set only after the chosen case has returned; main passes it to longestStallMs as the
    // condition that ends the wait.
    done = true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The optional first argument is read with atoi: `bench_hostile_peers 500` gives a 500 ms
    // limit, and a non-numeric argument gives 0.
    Peers peers(std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 2000));
    struct Row {
        const char *name;
        Service service;
        Behaviour behaviour;
    };
    // Thirteen rows; the sound server is paired only with hang, trickle and flood.
    const Row rows[] = {
            {"chat model hangs", Service::chatModel, Behaviour::hang},
            {"chat model trickles", Service::chatModel, Behaviour::trickle},
            {"chat model closes early", Service::chatModel, Behaviour::closeEarly},
            {"chat model floods 100 MB", Service::chatModel, Behaviour::flood},
            {"chat model announces 100 MB", Service::chatModel, Behaviour::floodLength},
            {"voice hangs", Service::voice, Behaviour::hang},
            {"voice trickles", Service::voice, Behaviour::trickle},
            {"voice closes early", Service::voice, Behaviour::closeEarly},
            {"voice floods 100 MB", Service::voice, Behaviour::flood},
            {"voice announces 100 MB", Service::voice, Behaviour::floodLength},
            {"sound server hangs", Service::soundServer, Behaviour::hang},
            {"sound server trickles", Service::soundServer, Behaviour::trickle},
            {"sound server floods 100 MB", Service::soundServer, Behaviour::flood},
    };
    // Header widths match the row format below: "%9lld ms" fills 9 + 3 = 12 columns and "%13.1f
    // ms" fills 13 + 3 = 16.
    std::printf("%-30s %12s %16s   (limit %lld ms)\n", "peer", "request", "longest stall",
            static_cast<long long>(peers.limit.count()));
    // Each row gets a new peer, but `peers` is shared, so store values from earlier rows remain;
    // each case overwrites the keys it reads before building its service.
    for (const Row &row : rows) {
        HostilePeer::Script script;
        script.behaviour = row.behaviour;
        HostilePeer peer(script);
        bool done = false;
        QElapsedTimer elapsed;
        elapsed.start();
        // The task is held in `request` until the end of this iteration, and the request runs on
        // while longestStallMs turns the event loop.
        auto request = askOnce(peers, row.service, peer, done);
        const double stall = vovedi::bench::longestStallMs([&done] { return done; });
        // The elapsed time covers both the call to askOnce and the wait for `done`.
        std::printf("%-30s %9lld ms %13.1f ms\n", row.name, static_cast<long long>(elapsed.elapsed()), stall);
        // Flushed after every row so results appear as they finish when stdout is piped and fully
        // buffered; a single row can take up to the limit.
        std::fflush(stdout);
    }
    return 0;
}
