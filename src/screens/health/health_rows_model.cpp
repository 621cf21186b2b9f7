/*
 * Holds one list of health cards and serves its five text roles to the view. setRows compares the
 * new rows with the stored ones and replaces only the differing middle span, with one removal and
 * one insertion, so unchanged rows keep their cards.
 */
#include "screens/health/health_rows_model.h"

#include <algorithm>

namespace vovedi {

int HealthRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HealthRowsModel::data(const QModelIndex &index, int role) const
{
    // An index that is invalid, has a parent or lies beyond the rows yields an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const HealthRow &row = m_rows.at(index.row());
    switch (role) {
    case EntryIdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case DateRole:
        return row.date;
    case NameRole:
        return row.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> HealthRowsModel::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {DateRole, "date"},
            {NameRole, "name"}};
}

void HealthRowsModel::setRows(QList<HealthRow> rows)
{
    // Rows equal at the front and at the back stay; the span between them is replaced.
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    qsizetype front = 0;
    while (front < oldCount && front < newCount && m_rows.at(front) == rows.at(front))
        ++front;
    qsizetype back = 0;
    // The back run is limited to what the front run left in both lists, so the two never overlap.
    // Example: old [A,B,C], new [A,X,B,C] gives front 1 and back 2, so nothing is removed and X
    // alone is inserted at row 1.
    while (back < oldCount - front && back < newCount - front
            && m_rows.at(oldCount - 1 - back) == rows.at(newCount - 1 - back))
        ++back;

    const qsizetype oldEnd = oldCount - back;
    const qsizetype newEnd = newCount - back;
    // Example: old [A,B,C], new [A,C] gives front 1 and back 1, so oldEnd is 2 and only row 1 is
    // removed.
    if (oldEnd > front) {
        beginRemoveRows({}, static_cast<int>(front), static_cast<int>(oldEnd - 1));
        m_rows.remove(front, oldEnd - front);
        endRemoveRows();
    }
    if (newEnd > front) {
        beginInsertRows({}, static_cast<int>(front), static_cast<int>(newEnd - 1));
        // Placeholders are inserted and then overwritten by moving the new rows, all within the
        // begin/end pair, so views see the new rows once the insertion ends.
        m_rows.insert(front, newEnd - front, HealthRow());
        std::move(rows.begin() + front, rows.begin() + newEnd, m_rows.begin() + front);
        endInsertRows();
    }
}

} // namespace vovedi
