/*
 * Turns raw HTTP responses from the chat model, the sound server and the voice synthesis into
 * values the chat can use, logging as it goes. readChatModelAnswer maps statuses other than 200 to
 * fixed texts, then digs choices[0].message.content out of the JSON and turns any other problem
 * into failure text through chatModelFailureText. readSoundServerAnswer keeps only a string
 * "status" and lets non-object JSON throw. readVoiceRecording returns the body only when its media
 * type may be audio. Response bodies reach the log only after clippedForLog.
 */
#include "services/chat/service_answers.h"

#include "core/logging.h"
#include "core/outside_answer.h"
#include "services/chat/chat_log.h"

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

using chat_log::log;
using chat_log::logContent;
using chat_log::logError;

// 401, 429 and 500 get texts of their own; any other status, such as 503, falls to the default and
// reads "(Status: 503)".
QString textForStatus(int status)
{
    switch (status) {
    case 401:
        return QStringLiteral("⚠️ **Authentication Error:** The AI service credentials are invalid. "
                              "Please check the API configuration.");
    case 429:
        return QStringLiteral("⚠️ **Rate Limit Error:** Too many requests to the AI service. Please "
                              "try again in a moment.");
    case 500:
        return QStringLiteral("⚠️ **Server Error:** The AI service is experiencing technical "
                              "difficulties. Please try again later.");
    default:
        return QStringLiteral("⚠️ **Connection Error:** Unable to connect to the AI service (Status: "
                              "%1). Please check your internet connection.")
                .arg(status);
    }
}

} // namespace

QString chatModelFailureText(const QString &reason)
{
    // Logs the reason as an error and shows it to the user after a fixed prefix, so the raw
    // exception text reaches the chat.
    logError(QStringLiteral("❌ ChatGPT API error: ") + reason);
    return QStringLiteral("⚠️ **Connection Error:** Unable to connect to the AI service. Error: ") + reason;
}

ModelAnswer readChatModelAnswer(const HttpResponse &response)
{
    try {
        const QString responseText = response.text();
        log(QStringLiteral("🔍 Response status code: %1").arg(response.status));
        // The body can hold the model's reply, so it goes under the content category and is
        // clipped.
        logContent(QStringLiteral("🔍 Response body: ") + clippedForLog(responseText));
        if (response.status != 200) {
            logError(QStringLiteral("❌ ChatGPT API error: %1 - ").arg(response.status)
                    + clippedForLog(responseText));
            return {textForStatus(response.status)};
        }
        // parseOutsideAnswer may throw on text that is not JSON; the catch below turns that into
        // failure text.
        const auto json = parseOutsideAnswer(responseText);
        // find is called only on an object; for anything else, choices is set to end so the check
        // below takes the same path as a missing key.
        const auto choices = json.is_object() ? json.find("choices") : json.end();
        if (!json.is_object() || choices == json.end() || !choices->is_array() || choices->empty()) {
            logError(QStringLiteral("❌ No choices in response: ") + clippedForLog(responseText));
            return {QStringLiteral(
                    "I apologize, but I received an unexpected response format from the AI service.")};
        }
        // This stays null unless each step holds: the first choice is an object, "message" is an
        // object and "content" is a string. A content of null, for example, leaves it null, and
        // the answer becomes failure text.
        const std::string *content = nullptr;
        if (const auto &first = choices->front(); first.is_object()) {
            const auto message = first.find("message");
            if (message != first.end() && message->is_object()) {
                const auto text = message->find("content");
                if (text != message->end() && text->is_string())
                    content = text->get_ptr<const std::string *>();
            }
        }
        if (!content)
            throw OutsideAnswerError("the answer's first choice has no text");
        const QString reply = QString::fromStdString(*content);
        logContent(QStringLiteral("✅ ChatGPT response received successfully: ") + reply);
        // isReply true marks the model's own words; every other return leaves it false.
        return {reply, true};
    } catch (const std::exception &error) {
        return {chatModelFailureText(QString::fromUtf8(error.what()))};
    }
}

QVariantMap readSoundServerAnswer(const HttpResponse &response)
{
    const QString status = QStringLiteral("status");
    // A status other than 200 never throws here; the answer carries our own message, which
    // playAudio reports.
    if (response.status != 200) {
        qCWarning(lcChat).noquote() << QStringLiteral("Pi server error: %1 - ").arg(response.status)
                        + clippedForLog(response.text());
        return {{status, QStringLiteral("error")}, {QStringLiteral("message"), QStringLiteral("Pi server error")}};
    }
    const auto answer = parseOutsideAnswer(response.text());
    if (!answer.is_object())
        throw OutsideAnswerError("the answer is not a JSON object");
    QVariantMap map;
    // Other keys, and a "status" that is not a string, are dropped. For example,
    // {"status":"success","x":1} becomes {"status":"success"}, and {"status":1} becomes an empty
    // map.
    if (const auto found = answer.find("status"); found != answer.end() && found->is_string())
        map.insert(status, QString::fromStdString(found->get<std::string>()));
    return map;
}

std::optional<QByteArray> readVoiceRecording(const HttpResponse &response)
{
    if (response.status != 200) {
        logError(u"🎤 ElevenLabs API error: %1 - "_s.arg(response.status) + clippedForLog(response.text()));
        return std::nullopt;
    }
    // An empty body with status 200 throws, unlike a refusal, which returns nullopt.
    if (response.body.isEmpty())
        throw HttpError("the answer holds no recording");
    // A service that answers a document instead (an error page, JSON) gives no recording,
    // whatever its status says.
    const QString mediaType = response.contentType.section(u';', 0, 0).trimmed().toLower();
    // Parameters after ';' are dropped and case is ignored, so "Audio/MPEG; charset=x" passes as
    // "audio/mpeg". A missing content type is let through.
    if (!mediaType.isEmpty() && !mediaType.startsWith(u"audio/"_s) && mediaType != u"application/octet-stream"_s)
        throw HttpError("the answer is not a recording (" + mediaType.left(100).toStdString() + ")");
    return response.body;
}

} // namespace vovedi
