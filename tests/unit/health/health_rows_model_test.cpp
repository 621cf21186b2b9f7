// The health lists' rows: a new set replaces only the rows that changed.

#include "screens/health/health_rows_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vovedi;

namespace {

// Builds one row per character, with that character as the id and the same text in every other
// field, so rows differ only by id.
QList<HealthRow> rows(const char *ids)
{
    QList<HealthRow> result;
    for (const char *id = ids; *id; ++id)
        result.push_back({QString(QLatin1Char(*id)), QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("d"),
                QStringLiteral("n")});
    return result;
}

} // namespace

TEST(HealthRowsModel, OnlyTheChangedSpanIsRemovedAndInserted)
{
    struct Case {
        const char *before;
        const char *after;
        int removed; // rows removed, then inserted
        int inserted;
    };
    // Only the differing middle is replaced: in "abc" to "abxc" the prefix "ab" and the suffix "c"
    // stay, so one row is inserted and none removed.
    const Case cases[] = {
            {"", "abc", 0, 3}, {"abc", "xabc", 0, 1}, {"abc", "abxc", 0, 1}, {"abc", "abcx", 0, 1},
            {"abc", "ac", 1, 0}, {"abc", "", 3, 0}, {"aab", "b", 2, 0}, {"abc", "abc", 0, 0},
            {"abc", "cba", 3, 3}, // a reorder (a re-sorted list): the middle is replaced
            {"aaa", "aa", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        HealthRowsModel model;
        model.setRows(rows(c.before));
        // The spies are attached after the first setRows, so only the change to the second set is
        // counted.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setRows(rows(c.after));
        EXPECT_EQ(model.rows(), rows(c.after));
        int removedRows = 0;
        // rowsRemoved and rowsInserted carry (parent, first, last), so each signal covers last −
        // first + 1 rows.
        for (const auto &signal : removed)
            removedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        int insertedRows = 0;
        for (const auto &signal : inserted)
            insertedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        EXPECT_EQ(removedRows, c.removed);
        EXPECT_EQ(insertedRows, c.inserted);
    }
}
