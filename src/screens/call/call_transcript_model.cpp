/*
 * Exposes the call service's conversation history as list rows. The model keeps only a row count
 * of its own and reads each row's content from the service on demand. follow runs on every change
 * notice and turns the difference in count into inserted rows or a reset.
 */
#include "screens/call/call_transcript_model.h"

#include "services/call/call_service.h"

namespace vovedi {

CallTranscriptModel::CallTranscriptModel(QObject *parent) : QAbstractListModel(parent)
{
}

void CallTranscriptModel::setService(CallService *service)
{
    if (m_service == service)
        return;
    // Drops every connection from the old service to this model before switching.
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    beginResetModel();
    m_service = service;
    m_rows = service ? int(service->conversationHistory().size()) : 0;
    endResetModel();
    if (service)
        connect(service, &Observable::changed, this, &CallTranscriptModel::follow);
}

void CallTranscriptModel::follow()
{
    const int count = m_service ? int(m_service->conversationHistory().size()) : 0;
    // Growing from 3 to 5 inserts rows 3 and 4. An equal count signals nothing, so edits to
    // existing rows are not announced.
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

int CallTranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant CallTranscriptModel::data(const QModelIndex &index, int role) const
{
    // The check is made against the live history, which can be shorter than m_rows until follow
    // catches up.
    if (!m_service || !index.isValid() || index.row() >= m_service->conversationHistory().size())
        return {};
    const CallMessage &message = m_service->conversationHistory().at(index.row());
    switch (role) {
    case ContentRole:
        return message.content;
    case IsUserRole:
        return message.isUser;
    default:
        return {};
    }
}

QHash<int, QByteArray> CallTranscriptModel::roleNames() const
{
    return {{ContentRole, "content"}, {IsUserRole, "isUser"}};
}

} // namespace vovedi
