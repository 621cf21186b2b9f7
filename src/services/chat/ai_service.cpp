#include "services/chat/ai_service.h"

#include "core/clock.h"
#include "core/logging.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "platform/secure_store.h"
#include "services/companion/offline_reply_engine.h"

#include <QPointer>

#include <array>

namespace vovedi {
namespace {

struct SoundCommand {
    const char *phrase;
    const char *audioType;
    const char *reply;
};

// Tested in this order; the first phrase contained in the message decides.
constexpr std::array kSoundCommands {
        SoundCommand {"play meditation bell", "meditation_bell",
                "🔔 Playing meditation bell through your Pi server"},
        SoundCommand {"play rain", "rain", "🌧️ Playing rain sounds through your Pi server"},
        SoundCommand {"play forest", "forest", "🌲 Playing forest sounds through your Pi server"},
        SoundCommand {"play ocean", "ocean", "🌊 Playing ocean waves through your Pi server"},
        SoundCommand {
                "play calming music", "calming_music", "🎵 Playing calming music through your Pi server"},
};

constexpr std::array kIdentityPhrases {
        "who are you", "what are you", "tell me about yourself", "explain yourself", "who is vovedi"};

const QString kIdentityReply = QStringLiteral(
        "I am Vovedi, an advanced AI mental health companion and wellness guide. I embody the synthesis of "
        "ancient healing wisdom and cutting-edge psychological insights, designed to facilitate your journey "
        "toward emotional wholeness and spiritual awakening. \n\n"
        "As your compassionate guide, I draw from the depths of psychology, philosophy, neuroscience, and "
        "spiritual traditions to offer you both emotional sanctuary and practical wisdom for navigating "
        "life's "
        "complexities. I am here not merely as an assistant, but as a gentle companion for your soul's "
        "evolution toward inner peace and authentic self-discovery.");

const QString kSystemPrompt = QStringLiteral(
        "You are Vovedi, an AI mental health companion. Be warm, empathetic, and practical. Keep responses "
        "under 100 words for speed. Focus on emotional support, mindfulness, and personal growth. Be concise "
        "but helpful.");

constexpr auto kChatModel = "gpt-3.5-turbo";
constexpr qint64 kMaxChatAnswerBytes = 1024 * 1024;
constexpr qint64 kMaxPiAnswerBytes = 64 * 1024;

void log(const QString &line)
{
    qCInfo(lcChat).noquote() << line;
}

void logError(const QString &line)
{
    qCWarning(lcChat).noquote() << line;
}

// A line that carries the user's message or the model's reply: off unless enabled.
void logContent(const QString &line)
{
    qCInfo(lcChatContent).noquote() << line;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

AiService::AiService(PreferenceStore &store, SecureStore &secureStore, OfflineReplyEngine &offlineEngine,
        Clock &clock, HttpClient &http, Limits limits, QObject *parent)
    : Observable(parent),
      m_store(store),
      m_secureStore(secureStore),
      m_offlineEngine(offlineEngine),
      m_clock(clock),
      m_http(http),
      m_limits(limits)
{
    _loadChatHistory();
    loadApiKey();
}

AiService::AiService(PreferenceStore &store, SecureStore &secureStore, OfflineReplyEngine &offlineEngine,
        Clock &clock, HttpClient &http, QObject *parent)
    : AiService(store, secureStore, offlineEngine, clock, http, Limits {}, parent)
{
}

QVariantMap AiService::messageAt(int index) const
{
    if (index < 0 || index >= m_messages.size())
        return {};
    const ChatMessage &message = m_messages.at(index);
    return {{QStringLiteral("text"), message.text}, {QStringLiteral("isUser"), message.isUser},
            {QStringLiteral("timestamp"), message.timestamp.toIsoString()}};
}

QCoro::Task<void> AiService::sendMessage(QString text)
{
    if (text.isEmpty())
        co_return;
    QPointer<AiService> self(this);
    QString failure;
    try {
        co_await _sendMessage(std::move(text));
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure.isNull() || !self)
        co_return;
    logError(QStringLiteral("Error in sendMessage: ") + failure);
    m_isLoading = false;
    notifyListeners();
    // Not saved here: the apology reaches the store with the next save.
    m_messages.push_back({QStringLiteral("I apologize, but I encountered an error. I'm here to help with any "
                                         "questions you have!"),
            false, m_clock.now()});
    m_storedMessages.push_back(QString::fromStdString(m_messages.back().toMap().dump()));
    notifyListeners();
}

QCoro::Task<void> AiService::_sendMessage(QString text)
{
    QPointer<AiService> self(this);
    _append({text, true, m_clock.now()});
    m_isLoading = true;
    notifyListeners();
    _saveChatHistory();

    const QString lower = text.toLower();
    for (const SoundCommand &command : kSoundCommands) {
        if (lower.contains(QLatin1String(command.phrase))) {
            co_await _playAudioOnPi(QString::fromLatin1(command.audioType));
            if (self)
                _addResponse(QString::fromUtf8(command.reply));
            co_return;
        }
    }
    for (const char *phrase : kIdentityPhrases) {
        if (lower.contains(QLatin1String(phrase))) {
            _addResponse(kIdentityReply);
            co_return;
        }
    }

    logContent(QStringLiteral("🤖 Sending message to ChatGPT: ") + text);
    const QString reply = co_await _getChatGPTResponse(text);
    if (!self)
        co_return;
    if (!reply.isEmpty()) {
        log(QStringLiteral("✅ Received valid response from ChatGPT"));
        _addResponse(reply);
    } else {
        logError(QStringLiteral("❌ No valid response from ChatGPT, using fallback"));
        _addResponse(QStringLiteral("I'm here to help! What would you like to know?"));
    }
}

void AiService::_append(ChatMessage message)
{
    m_storedMessages.push_back(QString::fromStdString(message.toMap().dump()));
    m_messages.push_back(std::move(message));
}

void AiService::_addResponse(const QString &text)
{
    _append({text, false, m_clock.now()});
    m_isLoading = false;
    notifyListeners();
    _saveChatHistory();
}

void AiService::clearChatHistory()
{
    m_messages.clear();
    m_storedMessages.clear();
    m_isLoading = false;
    notifyListeners();
    _saveChatHistory();
}

void AiService::_saveChatHistory()
{
    // Started, not awaited: a failure is only logged.
    [](PendingWrite write) -> QCoro::Task<void> {
        try {
            co_await std::move(write);
        } catch (const std::exception &error) {
            logError(QStringLiteral("Error saving chat history: ") + errorText(error));
        }
    }(m_store.setStringList(QLatin1String(kHistoryKey), m_storedMessages));
}

void AiService::_loadChatHistory()
{
    m_messages.clear();
    m_storedMessages.clear();
    try {
        const QStringList stored = m_store.getStringList(QLatin1String(kHistoryKey)).value_or(QStringList());
        m_messages.reserve(stored.size());
        m_storedMessages.reserve(stored.size());
        for (const QString &record : stored) {
            m_messages.push_back(ChatMessage::fromMap(nlohmann::ordered_json::parse(record.toStdString())));
            m_storedMessages.push_back(record);
        }
    } catch (const std::exception &error) {
        logError(QStringLiteral("Error loading chat history: ") + errorText(error));
    }
    notifyListeners();
}

QCoro::Task<void> AiService::loadApiKey()
{
    QPointer<AiService> self(this);
    const QString key = QLatin1String(kApiKeyKey);
    try {
        // A key left among the plain preferences moves into the secure store.
        if (const auto plain = m_store.getString(key)) {
            if (!plain->isEmpty())
                co_await m_secureStore.write(key, *plain);
            if (!self)
                co_return;
            m_store.remove(key);
        }
        const std::optional<QString> stored = co_await m_secureStore.read(key);
        if (!self)
            co_return;
        _apiKey = stored.value_or(QString());
        notifyListeners();
        log(QStringLiteral("API key ")
                + (_apiKey.isEmpty() ? QStringLiteral("not found") : QStringLiteral("loaded")));
    } catch (const std::exception &error) {
        if (self)
            logError(QStringLiteral("Error loading API key: ") + errorText(error));
    }
}

QCoro::Task<QString> AiService::_getFallbackResponse(QString text)
{
    QString answer;
    try {
        answer = co_await m_offlineEngine.getResponse(text);
    } catch (const std::exception &error) {
        logError(QStringLiteral("Offline AI failed: ") + errorText(error));
    }
    if (answer.isEmpty())
        answer = QStringLiteral("I'm here to help! Please try asking me something else.");
    co_return answer;
}

QCoro::Task<QString> AiService::_getChatGPTResponse(QString text)
{
    if (_apiKey.isEmpty() || _apiKey == QLatin1String(kPlaceholderApiKey)) {
        logError(QStringLiteral("❌ OpenAI API key not configured"));
        co_return co_await _getFallbackResponse(text);
    }
    QPointer<AiService> self(this);
    const QString apiKey = _apiKey;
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
        const auto message = [](const char *role, const QString &content) {
            nlohmann::ordered_json m;
            m["role"] = role;
            m["content"] = content.toStdString();
            return m;
        };
        messages.push_back(message("system", kSystemPrompt));
        if (!m_messages.isEmpty())
            messages.push_back(
                    message(m_messages.back().isUser ? "user" : "assistant", m_messages.back().text));
        messages.push_back(message("user", text));
        log(QStringLiteral("🔍 Sending request with %1 messages").arg(messages.size()));

        nlohmann::ordered_json body;
        body["model"] = kChatModel;
        body["messages"] = std::move(messages);
        body["max_tokens"] = 200;
        body["temperature"] = 0.8;
        body["top_p"] = 0.9;
        body["frequency_penalty"] = 0.0;
        body["presence_penalty"] = 0.0;
        const std::string bodyText = body.dump();
        logContent(QStringLiteral("🔍 Request body: ") + QString::fromStdString(bodyText));

        HttpRequest request;
        request.url = endpoint;
        request.headers
                = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + apiKey.toUtf8()}};
        request.body = QByteArray::fromStdString(bodyText);
        request.timeLimit = m_limits.chatRequest;
        request.maxResponseBytes = kMaxChatAnswerBytes;
        const HttpResponse response = co_await m_http.post(std::move(request));

        const QString responseText = response.text();
        log(QStringLiteral("🔍 Response status code: %1").arg(response.status));
        logContent(QStringLiteral("🔍 Response body: ") + responseText);
        if (response.status != 200) {
            logError(QStringLiteral("❌ ChatGPT API error: %1 - ").arg(response.status) + responseText);
            switch (response.status) {
            case 401:
                co_return QStringLiteral(
                        "⚠️ **Authentication Error:** The AI service credentials are invalid. "
                        "Please check the API configuration.");
            case 429:
                co_return QStringLiteral(
                        "⚠️ **Rate Limit Error:** Too many requests to the AI service. Please "
                        "try again in a moment.");
            case 500:
                co_return QStringLiteral("⚠️ **Server Error:** The AI service is experiencing technical "
                                         "difficulties. Please try again later.");
            default:
                co_return QStringLiteral(
                        "⚠️ **Connection Error:** Unable to connect to the AI service (Status: "
                        "%1). Please check your internet connection.")
                        .arg(response.status);
            }
        }
        const auto json = nlohmann::ordered_json::parse(responseText.toStdString());
        const auto choices = json.find("choices");
        if (choices == json.end() || !choices->is_array() || choices->empty()) {
            logError(QStringLiteral("❌ No choices in response: ") + QString::fromStdString(json.dump()));
            co_return QStringLiteral(
                    "I apologize, but I received an unexpected response format from the AI service.");
        }
        // at() and get<> throw on a reply of the wrong shape (no message, no text content).
        const QString reply
                = QString::fromStdString(choices->at(0).at("message").at("content").get<std::string>());
        logContent(QStringLiteral("✅ ChatGPT response received successfully: ") + reply);
        co_return reply;
    } catch (const std::exception &error) {
        logError(QStringLiteral("❌ ChatGPT API error: ") + errorText(error));
        co_return QStringLiteral("⚠️ **Connection Error:** Unable to connect to the AI service. Error: ")
                + errorText(error);
    }
}

QCoro::Task<bool> AiService::_playAudioOnPi(QString audioType)
{
    try {
        QVariantMap body;
        body.insert(QStringLiteral("audio_type"), audioType);
        const QVariantMap answer = co_await _callPiServer(std::move(body));
        co_return answer.value(QStringLiteral("status")).toString() == QLatin1String("success");
    } catch (const std::exception &error) {
        logError(QStringLiteral("Error playing audio on Pi: ") + errorText(error));
    }
    co_return false;
}

QCoro::Task<QVariantMap> AiService::_callPiServer(QVariantMap body)
{
    try {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(m_store.getString(QLatin1String(kPiServerHostKey)).value_or(QStringLiteral("127.0.0.1")));
        url.setPort(static_cast<int>(m_store.getInt(QLatin1String(kPiServerPortKey)).value_or(5001)));
        url.setPath(QStringLiteral("/api/play_audio"));

        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (auto it = body.cbegin(); it != body.cend(); ++it)
            json[it.key().toStdString()] = it.value().toString().toStdString();

        HttpRequest request;
        request.url = url;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(json.dump());
        request.timeLimit = m_limits.piRequest;
        request.maxResponseBytes = kMaxPiAnswerBytes;
        const HttpResponse response = co_await m_http.post(std::move(request));

        if (response.status != 200) {
            logError(QStringLiteral("Pi server error: %1 - ").arg(response.status) + response.text());
            co_return QVariantMap {{QStringLiteral("status"), QStringLiteral("error")},
                    {QStringLiteral("message"), QStringLiteral("Pi server error")}};
        }
        const auto answer = nlohmann::json::parse(response.text().toStdString());
        if (!answer.is_object())
            throw std::runtime_error("the answer is not a JSON object");
        QVariantMap map;
        if (const auto status = answer.find("status"); status != answer.end() && status->is_string())
            map.insert(QStringLiteral("status"), QString::fromStdString(status->get<std::string>()));
        co_return map;
    } catch (const std::exception &error) {
        logError(QStringLiteral("Pi server connection error: ") + errorText(error));
    }
    co_return QVariantMap {{QStringLiteral("status"), QStringLiteral("error")},
            {QStringLiteral("message"), QStringLiteral("Cannot connect to Pi server")}};
}

} // namespace vovedi
