/*
 * Asks the home sound server to play a sound and turns every outcome into a PlayOutcome. playAudio
 * builds a one-key body. _callPiServer addresses the server from the stored host and port
 * settings, posts the body as JSON and hands the response to readSoundServerAnswer. Any exception
 * on that path, including an answer that is not a JSON object, becomes our own error answer with a
 * "message". playAudio then treats "success" in "status" as acceptance, and otherwise passes on
 * that message or falls back to its own text when only the server's status came back.
 */
#include "services/chat/pi_service.h"

#include "core/outside_answer.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "core/logging.h"
#include "services/chat/service_answers.h"

#include <QUrl>

namespace vovedi {
namespace {

// The server says little; anything longer is not an answer of its.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

const QString kStatus = QStringLiteral("status");
const QString kMessage = QStringLiteral("message");

// Our own answer for a failed exchange; its "message" is what playAudio reports as the failure.
QVariantMap failureAnswer(const QString &message)
{
    return {{kStatus, QStringLiteral("error")}, {kMessage, message}};
}

} // namespace

PiService::PiService(
        PreferenceStore &store, HttpClient &http, std::chrono::milliseconds timeLimit, QObject *parent)
    : Observable(parent), m_store(store), m_http(http), m_timeLimit(timeLimit)
{
}

QCoro::Task<PiService::PlayOutcome> PiService::playAudio(QString audioType)
{
    try {
        QVariantMap body;
        body.insert(QStringLiteral("audio_type"), audioType);
        const QVariantMap answer = co_await _callPiServer(std::move(body));
        if (answer.value(kStatus).toString() == QLatin1String("success"))
            co_return PlayOutcome {true, {}};
        // A message is only ever ours: of the server's answer only "status" is kept.
        co_return PlayOutcome {false,
                answer.contains(kMessage) ? answer.value(kMessage).toString()
                                          : QStringLiteral("the Pi server did not accept it")};
    } catch (const std::exception &error) {
        qCWarning(lcChat).noquote() << QStringLiteral("Error playing audio on Pi: ")
                        + QString::fromUtf8(error.what());
    }
    // Reached only when something thrown was not already handled inside _callPiServer.
    co_return PlayOutcome {false, QStringLiteral("Cannot connect to Pi server")};
}

QCoro::Task<QVariantMap> PiService::_callPiServer(QVariantMap body)
{
    try {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(m_store.getString(QLatin1String(kPiServerHostKey)).value_or(QStringLiteral("127.0.0.1")));
        url.setPort(static_cast<int>(m_store.getInt(QLatin1String(kPiServerPortKey)).value_or(5001)));
        url.setPath(QStringLiteral("/api/play_audio"));

        // Keys follow QVariantMap's sorted order, and every value is sent as a JSON string
        // whatever its type in the map.
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (auto it = body.cbegin(); it != body.cend(); ++it)
            json[it.key().toStdString()] = it.value().toString().toStdString();

        HttpRequest request;
        request.url = url;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(json.dump());
        request.timeLimit = m_timeLimit;
        request.maxResponseBytes = kMaxAnswerBytes;
        const HttpResponse response = co_await m_http.post(std::move(request));

        // This can throw OutsideAnswerError for JSON that is not an object; the catch below turns
        // that into the failure answer.
        co_return readSoundServerAnswer(response);
    } catch (const std::exception &error) {
        qCWarning(lcChat).noquote() << QStringLiteral("Pi server connection error: ")
                        + QString::fromUtf8(error.what());
    }
    co_return failureAnswer(QStringLiteral("Cannot connect to Pi server"));
}

} // namespace vovedi
