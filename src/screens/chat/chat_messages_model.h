#pragma once

// The chat history as a list model for the chat screen. The history only grows or is
// cleared, so each change of the chat service becomes either appended rows or a reset.

#include <QAbstractListModel>
#include <QPointer>

namespace vovedi {

class AiService;

class ChatMessagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TextRole = Qt::UserRole + 1, IsUserRole };

    explicit ChatMessagesModel(QObject *parent = nullptr);

    void setService(AiService *service);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void follow();

    QPointer<AiService> m_service;
    int m_rows = 0;
};

} // namespace vovedi
