// The persisted-list block every list-keeping service stands on: what a load keeps, what it
// sets aside, and what a save writes.

#include "core/persisted_json_list.h"
#include "core/sqlite.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

// Category that the list under test logs through. LogCapture then shows which of the two message
// prefixes below appeared in the log.
Q_LOGGING_CATEGORY(lcNotes, "vovedi.test.notes")

using vovedi::KeepOnFailure;
using vovedi::ListOrder;
using vovedi::PersistedJsonList;
using vovedi::PreferenceStore;
using vovedi::test::LogCapture;
using vovedi::test::TempData;

namespace {

// The smallest record of the usual shape: ordered keys, a reader that throws.
struct Note {
    QString text;
    int n = 0;

    // ordered_json keeps insertion order, so a record is always written as text, then n. This
    // makes the stored text of a record predictable to the tests.
    [[nodiscard]] nlohmann::ordered_json toMap() const
    {
        nlohmann::ordered_json map;
        map["text"] = text.toStdString();
        map["n"] = n;
        return map;
    }
    // Throws rather than returning a default, so a malformed stored record counts as a load
    // failure.
    static Note fromMap(const nlohmann::ordered_json &map)
    {
        // n must exist and be an integer; the string "3" is refused, and the wrong-type case below
        // relies on this.
        if (!map.is_object() || !map.contains("n") || !map.at("n").is_number_integer())
            throw std::invalid_argument("note without a number");
        // text is optional and reads as empty when absent.
        return {QString::fromStdString(map.value("text", std::string())), map.at("n").get<int>()};
    }
    bool operator==(const Note &) const = default;
};

const QString kKey = QStringLiteral("notes");

QString textOf(const Note &note)
{
    // Gives the record's text as the list stores it, so tests can seed the store by hand.
    return QString::fromStdString(note.toMap().dump());
}

PersistedJsonList<Note> notesList(ListOrder order, KeepOnFailure keep)
{
    // The two message prefixes are what the tests search the log for, to tell load failures from
    // save failures.
    return PersistedJsonList<Note>({kKey, order, keep, lcNotes, QStringLiteral("Error loading notes: "),
            QStringLiteral("Error saving notes: ")});
}

// What the quarantine table holds for the key, oldest first.
QStringList quarantined(const QString &file)
{
    vovedi::sqlite::Connection db(file);
    vovedi::sqlite::Statement rows(
            db, "SELECT value FROM quarantined_preferences WHERE key = ?1 ORDER BY id");
    rows.bind(1, kKey);
    QStringList values;
    while (rows.step())
        values.push_back(rows.columnText(0));
    return values;
}

std::map<qint64, QString> listRows(const QString &file)
{
    vovedi::sqlite::Connection db(file);
    // Reads the rows straight from the file through its own connection, keyed by position, so
    // tests can compare the rows before and after a write.
    vovedi::sqlite::Statement rows(db, "SELECT position, value FROM preference_list_items WHERE key = ?1");
    rows.bind(1, kKey);
    std::map<qint64, QString> result;
    while (rows.step())
        result.emplace(rows.columnInt(0), rows.columnText(1));
    return result;
}

} // namespace

TEST(PersistedJsonList, LoadKeepsWhatTheCallerChoseAndSetsTheStoredValueAside)
{
    const QString one = textOf({QStringLiteral("one"), 1});
    const QString two = textOf({QStringLiteral("two"), 2});
    const QString three = textOf({QStringLiteral("three"), 3});
    struct Case {
        const char *name;
        std::optional<QStringList> storedList; // nullopt: see storedText
        std::optional<QString> storedText; // the key holding a text instead of a list
        KeepOnFailure keep;
        QList<int> loaded; // the n of each record kept
        bool fails;
    };
    // Under recordsBefore, the records before the first bad one are kept; under nothing, none are
    // kept. A first record that is not a map leaves nothing under either choice.
    const Case cases[] = {
            {"missing key", std::nullopt, std::nullopt, KeepOnFailure::recordsBefore, {}, false},
            {"good list", QStringList {one, two, three}, std::nullopt, KeepOnFailure::recordsBefore,
                    {1, 2, 3}, false},
            {"bad JSON in the middle, keep before", QStringList {one, QStringLiteral("{\"n\":"), three},
                    std::nullopt, KeepOnFailure::recordsBefore, {1}, true},
            {"bad JSON in the middle, keep nothing", QStringList {one, QStringLiteral("{\"n\":"), three},
                    std::nullopt, KeepOnFailure::nothing, {}, true},
            {"field of the wrong type", QStringList {one, two, QStringLiteral(R"({"text":"x","n":"3"})")},
                    std::nullopt, KeepOnFailure::recordsBefore, {1, 2}, true},
            {"record that is not a map", QStringList {QStringLiteral("[1,2]"), one}, std::nullopt,
                    KeepOnFailure::recordsBefore, {}, true},
            {"key holding a text, not a list", std::nullopt, one, KeepOnFailure::recordsBefore, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempData data;
        const QString file = data.file(QStringLiteral("prefs.sqlite"));
        // Quarantine keeps a list as a JSON array of its item texts, or keeps a plain text as it
        // is, so the expected form is built the same way here.
        QString storedForm; // as the quarantine table keeps it
        {
            // The store is opened inside a block so that it closes before the load below, which
            // then reads from the file.
            PreferenceStore store(file);
            if (c.storedList) {
                store.setStringList(kKey, *c.storedList);
                auto array = nlohmann::json::array();
                for (const QString &text : *c.storedList)
                    array.push_back(text.toStdString());
                storedForm = QString::fromStdString(array.dump());
            }
            if (c.storedText) {
                store.setString(kKey, *c.storedText);
                storedForm = *c.storedText;
            }
        }
        LogCapture log;
        {
            PreferenceStore store(file);
            auto notes = notesList(ListOrder::oldestFirst, c.keep);
            // load returns true only when nothing was set aside, and every seeded failure must
            // report false.
            EXPECT_EQ(notes.load(store), !c.fails);
            QList<int> loaded;
            for (const Note &note : notes.items())
                loaded.push_back(note.n);
            EXPECT_EQ(loaded, c.loaded);
            // A failed load is logged under the loading prefix, and a clean load logs nothing
            // under it.
            EXPECT_EQ(log.contains(QStringLiteral("Error loading notes: ")), c.fails) << log.dump();

            // The next save writes what was loaded, and cannot destroy what was not.
            notes.add({QStringLiteral("new"), 9});
            EXPECT_TRUE(vovedi::test::run(notes.save(store)));
        }
        // The stored value appears in quarantine exactly once, and only after a failed load; the
        // save that followed did not overwrite it.
        EXPECT_EQ(quarantined(file), c.fails ? QStringList {storedForm} : QStringList());
        PreferenceStore reopened(file);
        auto notes = notesList(ListOrder::oldestFirst, c.keep);
        // The reload succeeds in every case and finds the kept records plus the new one. This
        // shows the save replaced the bad value with a readable list.
        EXPECT_TRUE(notes.load(reopened));
        EXPECT_EQ(notes.size(), c.loaded.size() + 1);
    }
}

TEST(PersistedJsonList, ADamagedRecordKeepsTheUsersWordsOutOfTheLog)
{
    // The parser's message ends with what it last read: here the start of the user's note.
    TempData data;
    PreferenceStore store(data.file(QStringLiteral("prefs.sqlite")));
    // The JSON string is never closed, so the parser stops in the middle of the user's words.
    store.setStringList(kKey, {QStringLiteral(R"({"text":"my secret diary)")});
    LogCapture log;
    auto notes = notesList(ListOrder::oldestFirst, KeepOnFailure::recordsBefore);
    EXPECT_FALSE(notes.load(store));
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading notes: "))) << log.dump();
    // The load fails and is logged, but no part of the record text may appear in the message.
    EXPECT_FALSE(log.contains(QStringLiteral("secret"))) << log.dump();
}

TEST(PersistedJsonList, NewestEndFollowsTheOrderAndAnAppendWritesOneRow)
{
    // newestFirst puts the latest record at index 0, and oldestFirst puts it at the end.
    for (const ListOrder order : {ListOrder::newestFirst, ListOrder::oldestFirst}) {
        SCOPED_TRACE(order == ListOrder::newestFirst ? "newest first" : "oldest first");
        TempData data;
        const QString file = data.file(QStringLiteral("prefs.sqlite"));
        PreferenceStore store(file);
        auto notes = notesList(order, KeepOnFailure::recordsBefore);
        for (int n = 1; n <= 1000; ++n)
            notes.add({QStringLiteral("note"), n});
        // keepNewest(500) drops the 500 oldest records, leaving 501 to 1000 whichever the order.
        notes.keepNewest(500);
        ASSERT_TRUE(vovedi::test::run(notes.save(store)));
        // Index of the newest record: 0 for newestFirst and 499 for oldestFirst. The oldest record
        // kept, 501, sits at the other end.
        const int newest = order == ListOrder::newestFirst ? 0 : 499;
        EXPECT_EQ(notes.items().at(newest).n, 1000);
        EXPECT_EQ(notes.items().at(499 - newest).n, 501);

        // Every row but the new one stays as it was.
        const std::map<qint64, QString> before = listRows(file);
        // append must write only the new record's row, leaving the 500 rows of the earlier save as
        // they were.
        ASSERT_TRUE(vovedi::test::run(notes.append(store, {QStringLiteral("appended"), 1001})));
        std::map<qint64, QString> after = listRows(file);
        ASSERT_EQ(after.size(), before.size() + 1);
        // Erasing every row that is identical before and after leaves only rows that are new or
        // changed, and exactly one may remain.
        std::erase_if(after, [&](const auto &row) {
            return before.count(row.first) && before.at(row.first) == row.second;
        });
        ASSERT_EQ(after.size(), 1u);
        EXPECT_TRUE(after.begin()->second.contains(QStringLiteral("appended")));

        auto reloaded = notesList(order, KeepOnFailure::recordsBefore);
        ASSERT_TRUE(reloaded.load(store));
        EXPECT_EQ(reloaded.items(), notes.items());
        // After the append there are 501 records, so the new one sits at index 0 or at index 500.
        EXPECT_EQ(reloaded.items().at(order == ListOrder::newestFirst ? 0 : 500).n, 1001);
    }
}

TEST(PersistedJsonList, AFailedSaveIsLoggedAndReported)
{
    LogCapture log;
    // No file can be created under this path, so every write to this store fails.
    PreferenceStore store(QStringLiteral("/proc/vovedi-no-such-dir/prefs.sqlite"));
    auto notes = notesList(ListOrder::oldestFirst, KeepOnFailure::recordsBefore);
    EXPECT_FALSE(vovedi::test::run(notes.append(store, {QStringLiteral("x"), 1})));
    // The failed append is logged exactly once.
    EXPECT_EQ(log.count(QStringLiteral("Error saving notes: ")), 1) << log.dump();
    // settled() reports the failed append to its first caller; the next call finds no new failure
    // and returns true.
    EXPECT_FALSE(vovedi::test::run(notes.settled()));
    EXPECT_TRUE(vovedi::test::run(notes.settled())); // reported once
}
