/*
 * Holds the journal list's rows and exposes each entry through named roles, with dates formatted
 * in the current locale. setEntries either merges a new read into the shown rows, using per-row
 * remove, insert and dataChanged notifications, or resets the whole model. A reset happens when
 * the list was empty, when the kept rows changed order, or when more than 64 rows would be removed
 * or inserted.
 */
#include "screens/journal/journal_entries_model.h"

#include <QLocale>
#include <QSet>

namespace vovedi {
namespace {

// Beyond this many inserted or removed rows one reset is cheaper than single changes.
constexpr qsizetype kMostRowsChanged = 64;

} // namespace

int JournalEntriesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent never has children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant JournalEntriesModel::data(const QModelIndex &index, int role) const
{
    // Indexes that are out of range or belong to another model give an invalid QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const JournalEntry &entry = m_entries.at(index.row());
    switch (role) {
    case EntryIdRole:
        // An entry without an id reports -1.
        return entry.id.value_or(-1);
    case TitleRole:
        return entry.title;
    case ContentRole:
        return entry.content;
    case MoodRole:
        return entry.mood.value_or(QString());
    case TagsRole:
        return entry.tags;
    case CreatedDateRole:
        return QLocale().toString(entry.createdAt.toQDateTime(), QStringLiteral("MMM dd, yyyy"));
    case CreatedDateTimeRole:
        return QLocale().toString(entry.createdAt.toQDateTime(), QStringLiteral("MMM dd, yyyy - HH:mm"));
    default:
        return {};
    }
}

QHash<int, QByteArray> JournalEntriesModel::roleNames() const
{
    return {
            {EntryIdRole, "entryId"},
            {TitleRole, "title"},
            {ContentRole, "content"},
            {MoodRole, "mood"},
            {TagsRole, "tags"},
            {CreatedDateRole, "createdDate"},
            {CreatedDateTimeRole, "createdDateTime"},
    };
}

const JournalEntry *JournalEntriesModel::entryWithId(qint64 id) const
{
    for (const JournalEntry &entry : m_entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

void JournalEntriesModel::setEntries(QList<JournalEntry> entries)
{
    // A first fill always resets. Otherwise a merge is tried, and a false result falls back to a
    // reset.
    if (!m_entries.isEmpty() && merge(entries))
        return;
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

bool JournalEntriesModel::merge(const QList<JournalEntry> &next)
{
    QSet<qint64> nextIds;
    for (const JournalEntry &entry : next)
        nextIds.insert(entry.id.value_or(-1));
    QSet<qint64> keptIds;
    QList<qint64> kept;
    for (const JournalEntry &entry : m_entries)
        if (nextIds.contains(entry.id.value_or(-1))) {
            kept.push_back(entry.id.value_or(-1));
            keptIds.insert(kept.back());
        }
    // The rows kept must appear in the new read in the same order.
    qsizetype k = 0;
    for (const JournalEntry &entry : next) {
        if (!keptIds.contains(entry.id.value_or(-1)))
            continue;
        if (k >= kept.size() || kept[k] != entry.id.value_or(-1))
            return false;
        ++k;
    }
    const qsizetype removed = m_entries.size() - kept.size();
    const qsizetype inserted = next.size() - kept.size();
    // For example, 100 shown rows, 40 kept and 70 in the next read give 60 removed plus 30
    // inserted, which is 90 and over 64, so the model is reset.
    if (removed + inserted > kMostRowsChanged)
        return false;

    // Removing from the bottom up keeps the row numbers of the rows not yet visited valid.
    for (int row = static_cast<int>(m_entries.size()) - 1; row >= 0; --row) {
        if (nextIds.contains(m_entries[row].id.value_or(-1)))
            continue;
        beginRemoveRows({}, row, row);
        m_entries.removeAt(row);
        endRemoveRows();
    }
    // After the removals only kept rows remain, in next's order. A row whose id matches at the
    // same position is updated in place; anything else is new and inserted there. For example,
    // [5,3] against [6,5,3] inserts 6 at row 0, and rows 1 and 2 then match.
    for (int row = 0; row < next.size(); ++row) {
        if (row < m_entries.size() && m_entries[row].id == next[row].id) {
            // Only entries whose contents differ emit dataChanged, so unchanged rows are not
            // redrawn.
            if (!(m_entries[row] == next[row])) {
                m_entries[row] = next[row];
                Q_EMIT dataChanged(index(row), index(row));
            }
            continue;
        }
        beginInsertRows({}, row, row);
        m_entries.insert(row, next[row]);
        endInsertRows();
    }
    return true;
}

} // namespace vovedi
