#pragma once

// One list of the health screen as its cards show it: an id, a title, a subtitle, the date
// ("MMM dd") and the name a delete question quotes. A new set of rows replaces only the rows
// between what stayed the same at the front and at the back, so that adding or deleting one
// entry inserts or removes one card and the list stays where the user left it.

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace vovedi {

struct HealthRow {
    QString id;
    QString title;
    QString subtitle;
    QString date;
    QString name;

    bool operator==(const HealthRow &) const = default;
};

class HealthRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, DateRole, NameRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<HealthRow> rows);
    [[nodiscard]] const QList<HealthRow> &rows() const { return m_rows; }

private:
    QList<HealthRow> m_rows;
};

} // namespace vovedi
