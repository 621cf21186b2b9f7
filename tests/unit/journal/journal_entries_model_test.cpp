/*
 * Checks how JournalEntriesModel::setEntries merges a new list into the one it shows. Each case
 * sets a before list, attaches spies and sets an after list. It then checks two things: the rows
 * shown must equal those of a model given the after list directly, and the number of reset,
 * insert, remove and change signals must match. Small differences are expected as row signals,
 * while a changed order, or a read that drops most rows, is expected as one reset.
 */
#include "screens/journal/journal_entries_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using vovedi::JournalEntriesModel;
using vovedi::JournalEntry;

namespace {

// Entries by id; the title carries a version so that a changed row can be told apart.
QList<JournalEntry> entries(std::initializer_list<std::pair<qint64, const char *>> rows)
{
    QList<JournalEntry> result;
    for (const auto &[id, title] : rows) {
        JournalEntry entry;
        entry.id = id;
        entry.title = QString::fromUtf8(title);
        result.push_back(entry);
    }
    return result;
}

// Each row becomes id and title joined by a colon, such as "2:b", read through the model's roles
// as a view would.
QStringList shown(const JournalEntriesModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows.push_back(model.data(index, JournalEntriesModel::EntryIdRole).toString() + QLatin1Char(':')
                + model.data(index, JournalEntriesModel::TitleRole).toString());
    }
    return rows;
}

} // namespace

TEST(JournalEntriesModel, ANewReadIsMergedSoTheListKeepsItsPlace)
{
    struct Case {
        const char *name;
        QList<JournalEntry> before;
        QList<JournalEntry> after;
        bool reset; // everything replaced at once
        // These count signals, not rows: ids 4 and 0 land at opposite ends, and that case expects
        // two insert signals.
        int inserted;
        int removed;
        int changed;
    };
    // One hundred entries cut to one, as a search might leave them; the model is expected to reset
    // rather than remove rows one by one.
    QList<JournalEntry> many;
    for (int id = 1; id <= 100; ++id)
        many.push_back(entries({{id, "x"}}).first());
    const std::vector<Case> cases {
            {"first read", {}, entries({{2, "b"}, {1, "a"}}), true, 0, 0, 0},
            {"new entry on top", entries({{2, "b"}, {1, "a"}}), entries({{3, "c"}, {2, "b"}, {1, "a"}}),
                    false, 1, 0, 0},
            {"edit in place", entries({{3, "c"}, {2, "b"}, {1, "a"}}),
                    entries({{3, "c"}, {2, "b2"}, {1, "a"}}), false, 0, 0, 1},
            {"delete in the middle", entries({{3, "c"}, {2, "b"}, {1, "a"}}), entries({{3, "c"}, {1, "a"}}),
                    false, 0, 1, 0},
            {"insert and delete together", entries({{3, "c"}, {2, "b"}, {1, "a"}}),
                    entries({{4, "d"}, {3, "c"}, {1, "a"}, {0, "z"}}), false, 2, 1, 0},
            {"order changed", entries({{2, "b"}, {1, "a"}}), entries({{1, "a"}, {2, "b"}}), true, 0, 0, 0},
            {"most rows gone (a search)", many, entries({{5, "x"}}), true, 0, 0, 0},
    };
    for (const Case &c : cases) {
        JournalEntriesModel model;
        model.setEntries(c.before);
        // Spies are attached after the first setEntries, so only signals from the second call are
        // counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setEntries(c.after);

        JournalEntriesModel expected;
        expected.setEntries(c.after);
        EXPECT_EQ(shown(model), shown(expected)) << c.name;
        EXPECT_EQ(resets.count(), c.reset ? 1 : 0) << c.name;
        EXPECT_EQ(inserts.count(), c.inserted) << c.name;
        EXPECT_EQ(removals.count(), c.removed) << c.name;
        EXPECT_EQ(changes.count(), c.changed) << c.name;
    }
}
