#include "screens/chat/ai_chat_screen_state.h"

#include "services/chat/ai_service.h"
#include "services/companion/local_ai_service.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChatScreen, "vovedi.chatscreen")

namespace vovedi {

AiChatScreenState::AiChatScreenState(QObject *parent) : ScreenState(parent)
{
}

void AiChatScreenState::setAiService(AiService *service)
{
    // The rows follow the service before the view is read again.
    if (service != m_aiService)
        m_messages.setService(service);
    bindService(m_aiService, service);
}

void AiChatScreenState::setOfflineEngine(LocalAiService *engine)
{
    if (m_offlineEngine == engine)
        return;
    m_offlineEngine = engine;
    Q_EMIT offlineEngineChanged();
}

void AiChatScreenState::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

bool AiChatScreenState::isLoading() const
{
    return m_aiService && m_aiService->isLoading();
}

bool AiChatScreenState::hasMessages() const
{
    return m_aiService && m_aiService->messageCount() > 0;
}

void AiChatScreenState::sendMessage()
{
    _sendMessage();
}

QCoro::Task<void> AiChatScreenState::_sendMessage()
{
    // The field is disabled while a reply is pending; this also covers a send key that
    // arrives before the field has noticed.
    if (!m_aiService || m_aiService->isLoading())
        co_return;
    const QString text = m_draft.trimmed();
    if (text.isEmpty())
        co_return;
    setDraft(QString());
    QPointer<AiChatScreenState> self(this);
    try {
        co_await m_aiService->sendMessage(text);
        if (self)
            Q_EMIT scrollToBottomRequested();
    } catch (const std::exception &error) {
        const QString reason = QString::fromUtf8(error.what());
        qCWarning(lcChatScreen).noquote() << QStringLiteral("Error sending message: ") + reason;
        if (self)
            showMessage(QStringLiteral("Error: ") + reason, MessageKind::Error);
    }
}

QStringList AiChatScreenState::topicSuggestions() const
{
    return m_offlineEngine ? m_offlineEngine->getTopicSuggestions() : QStringList();
}

void AiChatScreenState::sendTopic(const QString &topic)
{
    setDraft(QStringLiteral("Tell me about ") + topic);
    _sendMessage();
}

void AiChatScreenState::sendEncouragement()
{
    if (!m_offlineEngine)
        return;
    setDraft(m_offlineEngine->getRandomEncouragement());
    _sendMessage();
}

void AiChatScreenState::clearChat()
{
    if (m_aiService)
        m_aiService->clearChatHistory();
}

} // namespace vovedi
