#include "screens/chat/chat_messages_model.h"

#include "services/chat/ai_service.h"

namespace vovedi {

ChatMessagesModel::ChatMessagesModel(QObject *parent) : QAbstractListModel(parent)
{
}

void ChatMessagesModel::setService(AiService *service)
{
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    beginResetModel();
    m_service = service;
    m_rows = service ? service->messageCount() : 0;
    endResetModel();
    if (service)
        connect(service, &Observable::changed, this, &ChatMessagesModel::follow);
}

void ChatMessagesModel::follow()
{
    const int count = m_service ? m_service->messageCount() : 0;
    if (count > m_rows) {
        beginInsertRows({}, m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginResetModel();
        m_rows = count;
        endResetModel();
    }
}

int ChatMessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant ChatMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!m_service || !index.isValid() || index.row() >= m_service->messageCount())
        return {};
    const ChatMessage &message = m_service->messages().at(index.row());
    switch (role) {
    case TextRole:
        return message.text;
    case IsUserRole:
        return message.isUser;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessagesModel::roleNames() const
{
    return {{TextRole, "text"}, {IsUserRole, "isUser"}};
}

} // namespace vovedi
