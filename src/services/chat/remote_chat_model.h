#pragma once

// The remote chat model (OpenAI's chat completions API): one request per message, and a text
// to show for every outcome. A reply of the model is given as it is; every failure - a status,
// no answer in time, an answer of the wrong shape - becomes a failure text for the chat, so
// nothing here throws.

#include "models/chat_message.h"
#include "services/chat/service_answers.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace vovedi {

class HttpClient;
class PreferenceStore;

class RemoteChatModel {
public:
    // Where the API is, as a setting; "https://api.openai.com" when absent.
    static constexpr auto kChatApiBaseUrlKey = "openai_api_base_url";
    // Stands for "no key" when stored as the key.
    static constexpr auto kPlaceholderApiKey = "KVXK_CFQPIK_IBJ_MJT_FWMG";
    static constexpr std::chrono::milliseconds kDefaultTimeLimit {8'000};

    RemoteChatModel(PreferenceStore &store, HttpClient &http,
            std::chrono::milliseconds timeLimit = kDefaultTimeLimit);

    // False for an empty key and for the placeholder.
    [[nodiscard]] static bool isConfigured(const QString &apiKey);

    using Answer = ModelAnswer;

    // The model's reply to `text` (possibly empty), or the failure text to show instead.
    // `lastMessage`, the chat's newest message, goes to the model before the text.
    QCoro::Task<Answer> getResponse(QString apiKey, std::optional<ChatMessage> lastMessage, QString text);

private:
    PreferenceStore &m_store;
    HttpClient &m_http;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace vovedi
