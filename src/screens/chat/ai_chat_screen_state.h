#pragma once

// The chat screen's own state: the draft in the input field, sending it, the quick topics and
// the encouragement, and the request to scroll after each reply. Everything shown of the
// conversation comes from the chat service.

#include "screens/chat/chat_messages_model.h"
#include "screens/screen_state.h"
#include "services/chat/ai_service.h"
#include "services/companion/learning_ai_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace vovedi {

class AiChatScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::AiService *aiService READ aiService WRITE setAiService NOTIFY viewChanged)
    Q_PROPERTY(QAbstractListModel *messages READ messages CONSTANT)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY viewChanged)
    Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY viewChanged)
    // Where the offline engine's replies are recorded: the rows' feedback comes from there.
    Q_PROPERTY(vovedi::LearningAiService *learning READ learning WRITE setLearning NOTIFY viewChanged)
    // The newest reply answered a crisis: the way to help stands out.
    Q_PROPERTY(bool lastReplyWasCrisis READ lastReplyWasCrisis NOTIFY viewChanged)
    // A reply is being spoken: the screen offers to stop it.
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY viewChanged)
public:
    explicit AiChatScreenState(QObject *parent = nullptr);

    [[nodiscard]] AiService *aiService() const { return m_aiService; }
    void setAiService(AiService *service);
    [[nodiscard]] QAbstractListModel *messages() { return &m_messages; }
    [[nodiscard]] QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] bool hasMessages() const;
    [[nodiscard]] LearningAiService *learning() const { return m_learning; }
    void setLearning(LearningAiService *learning);
    [[nodiscard]] bool lastReplyWasCrisis() const;

    // "good" or "bad" for the reply in `row`, or "" to take the choice back.
    Q_INVOKABLE void setFeedback(int row, const QString &choice);
    [[nodiscard]] bool isSpeaking() const { return m_aiService && m_aiService->isSpeaking(); }

    // Sends the draft, trimmed; a blank draft is kept and nothing is sent.
    Q_INVOKABLE void sendMessage();
    // The eight quick topics, read when the sheet opens.
    [[nodiscard]] Q_INVOKABLE QStringList topicSuggestions() const;
    Q_INVOKABLE void sendTopic(const QString &topic);
    Q_INVOKABLE void sendEncouragement();
    Q_INVOKABLE void clearChat();
    Q_INVOKABLE void stopSpeaking()
    {
        if (m_aiService)
            m_aiService->stopSpeaking();
    }

Q_SIGNALS:
    void draftChanged();
    // After a reply has been appended: the view animates to its end.
    void scrollToBottomRequested();

private:
    QCoro::Task<void> _sendMessage();

    QPointer<AiService> m_aiService;
    QPointer<LearningAiService> m_learning;
    ChatMessagesModel m_messages;
    QString m_draft;
};

} // namespace vovedi
