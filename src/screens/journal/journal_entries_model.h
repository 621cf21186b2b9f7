#pragma once

// The journal's entries as the list shows them, newest first. A new read is merged into the
// rows already shown (rows removed, inserted and changed one by one), so that an edit or a
// new entry keeps the list where the user left it; a read that changes most rows (a new
// search) replaces them all at once.

#include "models/journal_entry.h"

#include <QAbstractListModel>
#include <QList>

namespace vovedi {

class JournalEntriesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        TitleRole,
        ContentRole,
        MoodRole, // "" when the entry has none
        TagsRole,
        CreatedDateRole, // "MMM dd, yyyy"
        CreatedDateTimeRole, // "MMM dd, yyyy - HH:mm"
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setEntries(QList<JournalEntry> entries);
    [[nodiscard]] const QList<JournalEntry> &entries() const { return m_entries; }
    [[nodiscard]] const JournalEntry *entryWithId(qint64 id) const;

private:
    // False when the rows kept do not keep their order (then everything is replaced).
    bool merge(const QList<JournalEntry> &next);

    QList<JournalEntry> m_entries;
};

} // namespace vovedi
