/*
 * Presents the chat service's history as list rows, keeping its own count in m_rows so that each
 * change of the service can be told apart as rows appended or a shrink, which resets the model.
 * Rows that are replies also look up the user's feedback on the learning service, but only once
 * that service reports itself initialized. Each lookup is cached per row until feedback is written
 * or the rows reset. setService and setLearning may come in either order, since each connects its
 * own changed signal and brings rows or feedback up to date at once.
 */
#include "screens/chat/chat_messages_model.h"

#include "services/chat/ai_service.h"
#include "services/companion/learning_ai_service.h"

namespace vovedi {

ChatMessagesModel::ChatMessagesModel(QObject *parent) : QAbstractListModel(parent)
{
}

void ChatMessagesModel::setService(AiService *service)
{
    if (m_service == service)
        return;
    // The old service's changes must no longer drive follow() on this model.
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    beginResetModel();
    m_service = service;
    // The count is taken inside the reset, so views read the new service's rows and none of the
    // old cached feedback.
    m_rows = service ? service->messageCount() : 0;
    m_feedback.clear();
    endResetModel();
    if (service)
        connect(service, &Observable::changed, this, &ChatMessagesModel::follow);
}

void ChatMessagesModel::follow()
{
    const int count = m_service ? m_service->messageCount() : 0;
    // Example: 4 rows known and 6 messages now gives an insert of rows 4 to 5; fewer messages than
    // rows means the history was cleared, so the model resets and the cached feedback goes. An
    // equal count changes nothing.
    if (count > m_rows) {
        beginInsertRows({}, m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginResetModel();
        m_rows = count;
        m_feedback.clear();
        endResetModel();
    }
}

void ChatMessagesModel::setLearning(LearningAiService *learning)
{
    if (m_learning == learning)
        return;
    if (m_learning)
        disconnect(m_learning, nullptr, this, nullptr);
    m_learning = learning;
    // Starting from "not loaded" lets followLearning notify the rows when the new service is
    // already initialized; a null service keeps the flag false and returns early.
    m_learningLoaded = false;
    if (learning)
        connect(learning, &Observable::changed, this, &ChatMessagesModel::followLearning);
    followLearning();
}

void ChatMessagesModel::followLearning()
{
    // Until the learning records are loaded no row can tell; once they are, every row asks.
    const bool loaded = m_learning && m_learning->isInitialized();
    // Only a change between loaded and not loaded clears the cache and refreshes every row; other
    // changes of the learning service are ignored here.
    if (loaded == m_learningLoaded)
        return;
    m_learningLoaded = loaded;
    m_feedback.clear();
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0), index(m_rows - 1), {OffersFeedbackRole, FeedbackRole});
}

std::optional<std::optional<QString>> ChatMessagesModel::feedbackOf(int row) const
{
    // Row 0 cannot answer anything, so rows start at 1; the outer nullopt here means "no record",
    // and it is not cached.
    if (!m_service || !m_learningLoaded || row < 1 || row >= m_service->messageCount())
        return std::nullopt;
    if (const auto cached = m_feedback.constFind(row); cached != m_feedback.cend())
        return *cached;
    const ChatMessage &reply = m_service->messages().at(row);
    const ChatMessage &asked = m_service->messages().at(row - 1);
    std::optional<std::optional<QString>> found;
    // Only a reply directly after a user message is looked up; anything else caches an empty
    // result, which also reads as no record.
    if (!reply.isUser && asked.isUser)
        found = m_learning->userFeedbackOf(asked.text, reply.text, reply.timestamp);
    m_feedback.insert(row, found);
    return found;
}

bool ChatMessagesModel::setFeedback(int row, const QString &choice)
{
    // feedbackOf has already checked the service, the loaded learning records and the row's range,
    // so the two at() calls below stay in bounds.
    if (!feedbackOf(row))
        return false;
    const std::optional<QString> feedback = choice.isEmpty() ? std::nullopt : std::optional<QString>(choice);
    const ChatMessage &reply = m_service->messages().at(row);
    const ChatMessage &asked = m_service->messages().at(row - 1);
    if (!m_learning->setUserFeedback(asked.text, reply.text, reply.timestamp, feedback))
        return false;
    // The cache changes only after the learning service accepts the write, so a refused write
    // leaves the row showing its earlier choice.
    m_feedback.insert(row, std::optional<std::optional<QString>>(feedback));
    Q_EMIT dataChanged(index(row), index(row), {FeedbackRole});
    return true;
}

int ChatMessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant ChatMessagesModel::data(const QModelIndex &index, int role) const
{
    // The bound is the service's live count, not m_rows, because the two differ between a service
    // change and follow().
    if (!m_service || !index.isValid() || index.row() >= m_service->messageCount())
        return {};
    const ChatMessage &message = m_service->messages().at(index.row());
    switch (role) {
    case TextRole:
        return message.text;
    case IsUserRole:
        return message.isUser;
    case OffersFeedbackRole:
        return feedbackOf(index.row()).has_value();
    case FeedbackRole: {
        const auto feedback = feedbackOf(index.row());
        // Both levels must hold a value; no record and no choice yet both give "".
        return feedback && *feedback ? **feedback : QString();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessagesModel::roleNames() const
{
    return {{TextRole, "text"}, {IsUserRole, "isUser"}, {OffersFeedbackRole, "offersFeedback"},
            {FeedbackRole, "feedback"}};
}

} // namespace vovedi
