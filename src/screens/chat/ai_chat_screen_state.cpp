#include "screens/chat/ai_chat_screen_state.h"

#include "core/logging.h"
#include "services/chat/ai_service.h"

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

void AiChatScreenState::setLearning(LearningAiService *learning)
{
    if (learning == m_learning)
        return;
    m_learning = learning;
    m_messages.setLearning(learning);
    // The records are loaded once, on the first reply or here, whichever comes first; the
    // rows ask for their feedback when they are.
    if (learning)
        learning->initialize();
    Q_EMIT viewChanged();
}

bool AiChatScreenState::lastReplyWasCrisis() const
{
    return m_aiService && m_aiService->lastReplyWasCrisis();
}

void AiChatScreenState::setFeedback(int row, const QString &choice)
{
    if (!m_messages.setFeedback(row, choice))
        showMessage(QStringLiteral("This reply can no longer take feedback"), MessageKind::Warning);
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
    return m_aiService ? m_aiService->getTopicSuggestions() : QStringList();
}

void AiChatScreenState::sendTopic(const QString &topic)
{
    setDraft(QStringLiteral("Tell me about ") + topic);
    _sendMessage();
}

void AiChatScreenState::sendEncouragement()
{
    if (!m_aiService)
        return;
    setDraft(m_aiService->getRandomEncouragement());
    _sendMessage();
}

void AiChatScreenState::clearChat()
{
    if (m_aiService)
        m_aiService->clearChatHistory();
}

} // namespace vovedi
