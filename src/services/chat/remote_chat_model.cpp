/*
 * Sends one user message to a chat completions endpoint and returns the text to show. getResponse
 * reads the base URL setting and resolves the completions path against it. It refuses to put the
 * key on plain HTTP except to a loopback host. The request holds a fixed system prompt, the chat's
 * newest message if there is one, and the new text. readChatModelAnswer turns the response,
 * including bad statuses and shapes, into an Answer, and an exception thrown here, such as the
 * refusal, becomes failure text through chatModelFailureText.
 */
#include "services/chat/remote_chat_model.h"

#include "core/outside_answer.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "core/logging.h"
#include "services/chat/chat_log.h"
#include "services/chat/service_answers.h"

#include <QUrl>

namespace vovedi {
namespace {

const QString kSystemPrompt = QStringLiteral(
        "You are Vovedi, an AI mental health companion. Be warm, empathetic, and practical. Keep responses "
        "under 100 words for speed. Focus on emotional support, mindfulness, and personal growth. Be concise "
        "but helpful.");

// This goes into the request body; the log line in getResponse writes the model name as its own
// literal, so the two change together.
constexpr auto kChatModel = "gpt-3.5-turbo";
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

using chat_log::log;
using chat_log::logContent;

// One entry of the "messages" array: a role of "system", "user" or "assistant" with its text.
nlohmann::ordered_json message(const char *role, const QString &content)
{
    nlohmann::ordered_json m;
    m["role"] = role;
    m["content"] = content.toStdString();
    return m;
}

} // namespace

RemoteChatModel::RemoteChatModel(
        PreferenceStore &store, HttpClient &http, std::chrono::milliseconds timeLimit)
    : m_store(store), m_http(http), m_timeLimit(timeLimit)
{
}

// An empty key and the placeholder both count as no key.
bool RemoteChatModel::isConfigured(const QString &apiKey)
{
    return !apiKey.isEmpty() && apiKey != QLatin1String(kPlaceholderApiKey);
}

QCoro::Task<RemoteChatModel::Answer> RemoteChatModel::getResponse(
        QString apiKey, std::optional<ChatMessage> lastMessage, QString text)
{
    // Nothing of this object is used after the request: the chat may be gone by the answer.
    try {
        QString base = m_store.getString(QLatin1String(kChatApiBaseUrlKey))
                               .value_or(QStringLiteral("https://api.openai.com"));
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        const QUrl endpoint = QUrl(base).resolved(QUrl(QStringLiteral("v1/chat/completions")));
        logContent(QStringLiteral("🔍 Requesting ChatGPT API for: ") + text);
        log(QStringLiteral("🔍 Using API URL: ") + endpoint.toString());
        log(QStringLiteral("🔍 Using model: gpt-3.5-turbo"));
        // The key travels only over TLS, or to this computer.
        if (endpoint.scheme() != QLatin1String("https")
                && !(endpoint.scheme() == QLatin1String("http") && isLoopbackHost(endpoint.host())))
            throw HttpError(
                    "refusing to send the API key over unencrypted HTTP to " + endpoint.host().toStdString());

        auto messages = nlohmann::ordered_json::array();
        messages.push_back(message("system", kSystemPrompt));
        // Only the single newest message goes as context, with its role taken from who wrote it.
        // The new text always comes last as "user".
        if (lastMessage)
            messages.push_back(message(lastMessage->isUser ? "user" : "assistant", lastMessage->text));
        messages.push_back(message("user", text));
        log(QStringLiteral("🔍 Sending request with %1 messages").arg(messages.size()));

        nlohmann::ordered_json body;
        body["model"] = kChatModel;
        body["messages"] = std::move(messages);
        // These sampling and length settings are sent as they stand; max_tokens bounds the reply
        // however the system prompt words its length.
        body["max_tokens"] = 200;
        body["temperature"] = 0.8;
        body["top_p"] = 0.9;
        body["frequency_penalty"] = 0.0;
        body["presence_penalty"] = 0.0;
        const std::string bodyText = body.dump();
        // Logged under the content category because the body holds the user's words and the
        // prompt.
        logContent(QStringLiteral("🔍 Request body: ") + QString::fromStdString(bodyText));

        HttpRequest request;
        request.url = endpoint;
        request.headers
                = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + apiKey.toUtf8()}};
        request.body = QByteArray::fromStdString(bodyText);
        request.timeLimit = m_timeLimit;
        request.maxResponseBytes = kMaxAnswerBytes;
        const HttpResponse response = co_await m_http.post(std::move(request));

        co_return readChatModelAnswer(response);
    } catch (const std::exception &error) {
        // This covers the plain-HTTP refusal and a post that throws. Built from the text alone,
        // the Answer keeps isReply false.
        co_return Answer {chatModelFailureText(QString::fromUtf8(error.what()))};
    }
}

} // namespace vovedi
