#pragma once

// The home sound server ("the Pi server"): a small program on this computer that plays ambient
// sounds. One request per sound; the answer's "status" alone says whether it was accepted, and
// every failure becomes an answer of our own, so nothing here throws.

#include "core/observable.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <chrono>

namespace vovedi {

class HttpClient;
class PreferenceStore;

class PiService : public Observable {
    Q_OBJECT
public:
    // Settings of where the server listens, with their defaults.
    static constexpr auto kPiServerHostKey = "pi_server_host"; // "127.0.0.1"
    static constexpr auto kPiServerPortKey = "pi_server_port"; // 5001
    static constexpr std::chrono::milliseconds kDefaultTimeLimit {10'000};

    // What became of a request to play a sound. `failure` is empty when it was accepted.
    struct PlayOutcome {
        bool accepted = false;
        QString failure; // "Cannot connect to Pi server", "Pi server error", "the Pi server did not accept
                         // it"
    };

    PiService(PreferenceStore &store, HttpClient &http,
            std::chrono::milliseconds timeLimit = kDefaultTimeLimit, QObject *parent = nullptr);

    // Asks the server to play one of "meditation_bell", "rain", "forest", "ocean", "calming_music".
    QCoro::Task<PlayOutcome> playAudio(QString audioType);

private:
    // The server's answer, or one of our own with "status" "error" and a "message".
    QCoro::Task<QVariantMap> _callPiServer(QVariantMap body);

    PreferenceStore &m_store;
    HttpClient &m_http;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace vovedi
