#pragma once

// The call's transcript as a list model for the call screen. A call's transcript only grows;
// a new call empties it. So each change of the call service becomes appended rows, or a reset
// when the transcript shrank, and the view keeps its place while the user reads back.

#include <QAbstractListModel>
#include <QPointer>

namespace vovedi {

class CallService;

class CallTranscriptModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ContentRole = Qt::UserRole + 1, IsUserRole };

    explicit CallTranscriptModel(QObject *parent = nullptr);

    void setService(CallService *service);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void follow();

    QPointer<CallService> m_service;
    int m_rows = 0;
};

} // namespace vovedi
