/*
 * Tests PreferenceStore, a typed key-value store kept in an SQLite file, from the outside. Each
 * test writes through one store, then reopens the file or reads its tables directly to see what
 * reached disk, calling flush() or closing the store first. Lists are kept as rows of
 * preference_list_items and rewritten by their difference from what the file holds. Rows that
 * cannot be read move to quarantined_preferences. A damaged file is moved aside whole, and a fresh
 * file is started from whatever could still be read.
 */
#include "core/preference_store.h"
#include "core/sqlite.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

using vovedi::PreferenceStore;
using vovedi::PreferenceStoreError;
using vovedi::PreferenceValue;
using vovedi::test::LogCapture;
using vovedi::test::TempData;

namespace {

QString storeFile(const TempData &data)
{
    return data.file(QStringLiteral("prefs.sqlite"));
}

// Raw rows written around the store, as a damaged or older file would hold them.
void insertRaw(const QString &file, const char *sql)
{
    // The temporary store closes at the end of this statement, before the raw connection below
    // opens the file.
    PreferenceStore {file}; // creates the schema
    vovedi::sqlite::Connection db(file);
    // Callers pass a whole batch of INSERT statements separated by semicolons in one string.
    db.execute(sql);
}

int quarantineRows(const QString &file, const QString &key)
{
    vovedi::sqlite::Connection db(file);
    vovedi::sqlite::Statement count(db, "SELECT count(*) FROM quarantined_preferences WHERE key = ?1");
    // bind returns the statement, so binding and the single step of count(*) chain together.
    count.bind(1, key).step();
    return static_cast<int>(count.columnInt(0));
}

} // namespace

TEST(PreferenceStore, ReopensWithEveryValueExactlyAsWritten)
{
    TempData data;
    // 300 000 non-ASCII characters, to check that a long value comes back whole.
    const QString longText(300'000, u'✿');
    QStringList manyItems;
    for (int i = 0; i < 5000; ++i)
        manyItems.push_back(QStringLiteral("item %1 ✓").arg(i));

    // Edge values for every type: integer limits, negative zero, the smallest subnormal and the
    // largest finite double, infinity, an empty string, an embedded NUL, emoji outside the BMP, an
    // empty list, a list holding one empty item, 5000 items, and a non-ASCII key.
    const std::vector<std::pair<QString, PreferenceValue>> values {
            {QStringLiteral("bool.true"), true},
            {QStringLiteral("bool.false"), false},
            {QStringLiteral("int.zero"), qint64(0)},
            {QStringLiteral("int.negative"), qint64(-1)},
            {QStringLiteral("int.max"), std::numeric_limits<qint64>::max()},
            {QStringLiteral("int.min"), std::numeric_limits<qint64>::min()},
            {QStringLiteral("double.tenth"), 0.1},
            {QStringLiteral("double.one"), 1.0},
            {QStringLiteral("double.negativeZero"), -0.0},
            {QStringLiteral("double.tiny"), std::numeric_limits<double>::denorm_min()},
            {QStringLiteral("double.huge"), std::numeric_limits<double>::max()},
            {QStringLiteral("double.infinity"), std::numeric_limits<double>::infinity()},
            {QStringLiteral("string.empty"), QString()},
            {QStringLiteral("string.accents"), QStringLiteral("Crème brûlée, Ærø, Łódź")},
            {QStringLiteral("string.emoji"), QStringLiteral("🌿 calm 💜 👩🏽‍💻")},
            {QStringLiteral("string.nul"), QString::fromUtf16(u"a\0b", 3)},
            {QStringLiteral("string.long"), longText},
            {QStringLiteral("list.empty"), QStringList()},
            {QStringLiteral("list.emptyItem"), QStringList {QString()}},
            {QStringLiteral("list.mixed"),
                    QStringList {QStringLiteral("{\"a\":1}"), QStringLiteral("日本語"),
                            QStringLiteral("\"quoted\"\n")}},
            {QStringLiteral("list.many"), manyItems},
            {QStringLiteral("ключ 🔑"), QStringLiteral("non-ASCII key")},
    };
    {
        PreferenceStore store(storeFile(data));
        for (const auto &[key, value] : values) {
            // The visitor picks the setter from the type the variant holds, so each value is
            // written as its own type and no other.
            std::visit(
                    [&](const auto &v) {
                        using V = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<V, bool>)
                            store.setBool(key, v);
                        else if constexpr (std::is_same_v<V, qint64>)
                            store.setInt(key, v);
                        else if constexpr (std::is_same_v<V, double>)
                            store.setDouble(key, v);
                        else if constexpr (std::is_same_v<V, QString>)
                            store.setString(key, v);
                        else
                            store.setStringList(key, v);
                    },
                    value);
        }
    }
    PreferenceStore reopened(storeFile(data));
    // keys() has exactly one entry for each value written, so no key was lost or doubled.
    EXPECT_EQ(reopened.keys().size(), static_cast<qsizetype>(values.size()));
    for (const auto &[key, value] : values) {
        SCOPED_TRACE(key.toStdString());
        const auto stored = reopened.value(key);
        ASSERT_TRUE(stored);
        // -0.0 compares equal to 0.0, so the sign of each double is checked separately below.
        EXPECT_EQ(*stored, value);
        if (const double *d = std::get_if<double>(&value)) {
            EXPECT_EQ(std::signbit(*d), std::signbit(std::get<double>(*stored)));
        }
    }
    // NaN is left out of the table because NaN never equals itself; std::isnan checks the reopened
    // value instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    reopened.setDouble(QStringLiteral("double.nan"), nan);
    // flush() brings the write into the file before a second store opens it.
    reopened.flush();
    EXPECT_TRUE(std::isnan(*PreferenceStore(storeFile(data)).getDouble(QStringLiteral("double.nan"))));
}

TEST(PreferenceStore, TypedGettersRefuseAValueOfAnotherType)
{
    TempData data;
    PreferenceStore store(storeFile(data));
    // The text "2" stays a string; the getters below do not convert it to the integer 2.
    store.setString(QStringLiteral("mode"), QStringLiteral("2"));

    // An absent key gives nullopt, while a key of another type throws; the two outcomes are kept
    // apart.
    EXPECT_EQ(store.getInt(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("mode")), QStringLiteral("2"));
    EXPECT_THROW((void)store.getInt(QStringLiteral("mode")), PreferenceStoreError);
    EXPECT_THROW((void)store.getStringList(QStringLiteral("mode")), PreferenceStoreError);
}

TEST(PreferenceStore, RemoveAndRewriteReachTheFileInOrder)
{
    TempData data;
    {
        PreferenceStore store(storeFile(data));
        // 500 rewrites of one key; only the last, 499, may be left on reopen.
        for (int i = 0; i < 500; ++i)
            store.setInt(QStringLiteral("counter"), i);
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        // Set then remove, then set again after a remove: applied in call order, gone ends absent
        // and back ends as again.
        store.remove(QStringLiteral("gone"));
        store.setString(QStringLiteral("back"), QStringLiteral("x"));
        store.remove(QStringLiteral("back"));
        store.setString(QStringLiteral("back"), QStringLiteral("again"));
    }
    PreferenceStore reopened(storeFile(data));
    EXPECT_EQ(reopened.getInt(QStringLiteral("counter")), 499);
    EXPECT_FALSE(reopened.contains(QStringLiteral("gone")));
    EXPECT_EQ(reopened.getString(QStringLiteral("back")), QStringLiteral("again"));
}

TEST(PreferenceStore, TextPiecesAreStoredAsOneString)
{
    TempData data;
    {
        PreferenceStore store(storeFile(data));
        vovedi::TextPieces pieces;
        // Each piece is a shared byte string. The é is more than one UTF-8 byte, yet it must read
        // back as a single character.
        for (const char *piece : {"[", "{\"a\":\"é\"}", ",", "{\"b\":2}", "]"})
            pieces.pieces.push_back(std::make_shared<const std::string>(piece));
        // setText stores the joined pieces as one string value, which this store and a reopened
        // one both read back whole.
        store.setText(QStringLiteral("history"), pieces);
        EXPECT_EQ(store.getString(QStringLiteral("history")), QStringLiteral("[{\"a\":\"é\"},{\"b\":2}]"));
    }
    EXPECT_EQ(PreferenceStore(storeFile(data)).getString(QStringLiteral("history")),
            QStringLiteral("[{\"a\":\"é\"},{\"b\":2}]"));
}

TEST(PreferenceStore, AwaitedWriteResumesOnceTheValueIsInTheFile)
{
    TempData data;
    PreferenceStore store(storeFile(data));
    // A second store opened right after the awaited set already sees the value, without any flush.
    const bool written = vovedi::test::run([&]() -> QCoro::Task<bool> {
        co_await store.setString(QStringLiteral("k"), QStringLiteral("v"));
        co_return PreferenceStore(storeFile(data)).getString(QStringLiteral("k")) == QStringLiteral("v");
    }());
    EXPECT_TRUE(written);
}

TEST(PreferenceStore, FileThatCannotBeCreatedKeepsValuesInMemoryAndFailsWrites)
{
    LogCapture log;
    // The directory cannot be created, so the store cannot open any file.
    PreferenceStore store(QStringLiteral("/proc/vovedi-no-such-dir/prefs.sqlite"));
    EXPECT_FALSE(store.isPersistent());

    QString error;
    vovedi::test::run([&]() -> QCoro::Task<void> {
        try {
            // The awaited write throws an error that mentions "unavailable", yet the value is
            // still kept in memory, as the getInt below shows.
            co_await store.setInt(QStringLiteral("k"), 7);
        } catch (const PreferenceStoreError &e) {
            error = QString::fromUtf8(e.what());
        }
    }());
    EXPECT_TRUE(error.contains(QStringLiteral("unavailable"))) << error.toStdString();
    EXPECT_EQ(store.getInt(QStringLiteral("k")), 7);
    EXPECT_TRUE(log.contains(QStringLiteral("kept in memory only"))) << log.dump();
}

TEST(PreferenceStore, UnreadableRowsAreQuarantinedAndSurviveTheNextSave)
{
    TempData data;
    const QString file = storeFile(data);
    // Seven rows written past the store: 'fine' is a valid int, and the other six cannot be read.
    // They are int text, a string value the store cannot take, a list with a number item, list
    // JSON cut off, a bool stored as 2, and an unknown type.
    insertRaw(file,
            "INSERT INTO preferences VALUES ('count', 'int', 'twelve');"
            "INSERT INTO preferences VALUES ('name', 'string', CAST(X'C328' AS TEXT));"
            "INSERT INTO preferences VALUES ('list', 'stringList', '[\"a\", 1]');"
            "INSERT INTO preferences VALUES ('torn', 'stringList', '[\"a\", \"b');"
            "INSERT INTO preferences VALUES ('flag', 'bool', 2);"
            "INSERT INTO preferences VALUES ('what', 'color', 'red');"
            "INSERT INTO preferences VALUES ('fine', 'int', 5);");
    LogCapture log;
    {
        PreferenceStore store(file);
        // Only the readable key is visible; the other six are counted as quarantined and each is
        // logged by its name.
        EXPECT_EQ(store.keys(), QStringList {QStringLiteral("fine")});
        EXPECT_EQ(store.quarantinedCount(), 6);
        for (const char *key : {"count", "name", "list", "torn", "flag", "what"})
            EXPECT_TRUE(
                    log.contains(QStringLiteral("Preference '%1' could not be read").arg(QLatin1String(key))))
                    << key << log.dump();
        // Writing the key anew must keep its quarantined old value.
        store.setInt(QStringLiteral("count"), 12);
    }
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt(QStringLiteral("count")), 12);
    // Exactly one quarantine row for count, still holding "twelve": reopening over the valid 12
    // set nothing aside again.
    EXPECT_EQ(quarantineRows(file, QStringLiteral("count")), 1);
    vovedi::sqlite::Connection db(file);
    vovedi::sqlite::Statement old(db, "SELECT value FROM quarantined_preferences WHERE key = 'count'");
    ASSERT_TRUE(old.step());
    EXPECT_EQ(old.columnText(0), QStringLiteral("twelve"));
}

TEST(PreferenceStore, CallerQuarantineKeepsTheOldValueBeforeItIsReplaced)
{
    TempData data;
    const QString file = storeFile(data);
    {
        PreferenceStore store(file);
        store.setString(QStringLiteral("profile"), QStringLiteral("{not json"));
    }
    {
        PreferenceStore store(file);
        // quarantine copies the current stored text aside, with the caller's reason, before the
        // caller overwrites it.
        store.quarantine(QStringLiteral("profile"), QStringLiteral("invalid JSON"));
        store.setString(QStringLiteral("profile"), QStringLiteral("{}"));
        // Two overwrites after the quarantine still leave only the value from before the first one
        // in quarantine.
        store.setString(QStringLiteral("profile"), QStringLiteral("{\"fresh\":true}"));
    }
    EXPECT_EQ(PreferenceStore(file).getString(QStringLiteral("profile")), QStringLiteral("{\"fresh\":true}"));
    vovedi::sqlite::Connection db(file);
    vovedi::sqlite::Statement old(
            db, "SELECT value, reason FROM quarantined_preferences WHERE key = 'profile'");
    ASSERT_TRUE(old.step());
    EXPECT_EQ(old.columnText(0), QStringLiteral("{not json"));
    EXPECT_EQ(old.columnText(1), QStringLiteral("invalid JSON"));
    EXPECT_FALSE(old.step());
}

TEST(PreferenceStore, DamagedFileIsMovedAsideWholeAndAFreshOneStarted)
{
    TempData data;
    const QString file = storeFile(data);
    // About 10 KB of text that cannot be an SQLite database.
    const QByteArray garbage = QByteArray("this is not a database, just noise ").repeated(300);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    LogCapture log;
    {
        PreferenceStore store(file);
        // Over a damaged file, the store starts a fresh empty file rather than keeping values only
        // in memory.
        EXPECT_TRUE(store.isPersistent());
        EXPECT_TRUE(store.keys().isEmpty());
        store.setString(QStringLiteral("after"), QStringLiteral("ok"));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("is damaged"))) << log.dump();
    EXPECT_EQ(PreferenceStore(file).getString(QStringLiteral("after")), QStringLiteral("ok"));

    // The damaged file is renamed beside the store file with a .damaged- suffix. There must be
    // exactly one such file, holding the garbage byte for byte.
    const QStringList aside = QDir(data.path()).entryList({QStringLiteral("prefs.sqlite.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(data.file(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
}

// A writer process killed at varied moments leaves every key at one whole value.
TEST(PreferenceStore, KilledWriterNeverLeavesATornValue)
{
    // Kills the writer after 1, 2, 5 or 9 rounds, counting each printed line as one round, so the
    // kill lands at different points in its writing.
    for (const int roundsBeforeKill : {1, 2, 5, 9}) {
        SCOPED_TRACE(roundsBeforeKill);
        TempData data;
        const QString file = storeFile(data);
        QProcess writer;
        // The writer program's path comes from VOVEDI_PREFS_STRESS_WRITER at build time, and the
        // store file is its only argument.
        writer.start(QStringLiteral(VOVEDI_PREFS_STRESS_WRITER), {file});
        ASSERT_TRUE(writer.waitForStarted());
        int rounds = 0;
        // waitForReadyRead waits up to 30 s. If the writer stops printing, the loop ends and the
        // kill happens all the same.
        while (rounds < roundsBeforeKill && writer.waitForReadyRead(30'000)) {
            while (writer.canReadLine()) {
                writer.readLine();
                ++rounds;
            }
        }
        writer.kill();
        writer.waitForFinished();

        PreferenceStore store(file);
        // After the kill, nothing may be set aside as unreadable: each key holds nothing or one
        // complete value.
        EXPECT_EQ(store.quarantinedCount(), 0);
        if (const auto big = store.getString(QStringLiteral("big"))) {
            // A whole big string is 1 << 20 copies of one character. A different length, or a
            // character that differs from the first, would mean a torn write.
            ASSERT_EQ(big->size(), 1 << 20);
            EXPECT_EQ(big->count(big->front()), big->size());
        }
        if (const auto list = store.getStringList(QStringLiteral("list"))) {
            ASSERT_EQ(list->size(), 2000);
            // Likewise, a whole list has 2000 items, all equal to the first.
            EXPECT_EQ(list->count(list->front()), 2000);
        }
        // round may be absent, which value_or(0) covers, but if present it is never negative.
        EXPECT_TRUE(store.getInt(QStringLiteral("round")).value_or(0) >= 0);
    }
}

namespace {

// The rows of a list kept as rows, position to text, read around the store.
std::map<qint64, QString> listRows(const QString &file, const QString &key)
{
    vovedi::sqlite::Connection db(file);
    // Its own connection reads what is in the file, not what the store holds in memory.
    vovedi::sqlite::Statement rows(db, "SELECT position, value FROM preference_list_items WHERE key = ?1");
    rows.bind(1, key);
    std::map<qint64, QString> result;
    while (rows.step())
        result.emplace(rows.columnInt(0), rows.columnText(1));
    return result;
}

// Rows added or deleted between two readings of a list's rows.
int rowsWritten(const std::map<qint64, QString> &before, const std::map<qint64, QString> &after)
{
    // A row counts once if it is new or changed in after, and once if it is gone or changed in
    // before. A changed row therefore counts twice: replacing item 50 costs 2.
    int changed = 0;
    for (const auto &row : after)
        changed += before.count(row.first) && before.at(row.first) == row.second ? 0 : 1;
    for (const auto &row : before)
        changed += after.count(row.first) && after.at(row.first) == row.second ? 0 : 1;
    return changed;
}

QStringList numbered(int from, int to)
{
    QStringList list;
    // The range is half-open: numbered(0, 3) gives item 0, item 1 and item 2.
    for (int i = from; i < to; ++i)
        list.push_back(QStringLiteral("item %1").arg(i));
    return list;
}

} // namespace

// A list write stores its difference from what the file holds; every reader sees the whole list.
TEST(PreferenceStore, ListWritesStoreOnlyTheRowsThatChanged)
{
    const QStringList hundred = numbered(0, 100);
    const auto without = [&](qsizetype index) {
        QStringList list = hundred;
        list.removeAt(index);
        return list;
    };
    const auto with = [&](qsizetype index, const QString &item) {
        QStringList list = hundred;
        list.insert(index, item);
        return list;
    };
    struct Case {
        const char *name;
        QStringList next;
        int rowsWritten;
    };
    // A single added or deleted row costs 1, even in the middle, so no neighbouring row is
    // renumbered. A change, or a front add together with a last drop, costs 2. Emptying the list
    // costs 100, and replacing it costs 200.
    const Case cases[] = {
            {"append at the end", hundred + QStringList {QStringLiteral("new")}, 1},
            {"add at the front", QStringList {QStringLiteral("new")} + hundred, 1},
            {"drop the last", hundred.mid(0, 99), 1},
            {"drop the first", hundred.mid(1), 1},
            {"add at the front, drop the last", QStringList {QStringLiteral("new")} + hundred.mid(0, 99), 2},
            {"remove one in the middle", without(50), 1},
            {"insert one in the middle", with(50, QStringLiteral("new")), 1},
            {"change one", without(50).mid(0, 50) + QStringList {QStringLiteral("new")} + hundred.mid(51), 2},
            {"same list", hundred, 0},
            {"empty it", {}, 100},
            {"replace it", numbered(100, 200), 200},
            {"a duplicate at the end", hundred + QStringList {QStringLiteral("item 99")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempData data;
        const QString file = storeFile(data);
        PreferenceStore store(file);
        store.setStringList(QStringLiteral("list"), hundred);
        // The flush puts every row in the file before the direct read below.
        store.flush();
        const auto before = listRows(file, QStringLiteral("list"));
        ASSERT_EQ(before.size(), 100u);

        store.setStringList(QStringLiteral("list"), c.next);
        store.flush();
        const auto after = listRows(file, QStringLiteral("list"));
        EXPECT_EQ(rowsWritten(before, after), c.rowsWritten);
        QStringList inOrder;
        for (const auto &row : after)
            inOrder.push_back(row.second);
        // Rows read in position order must equal the list, and so must the live store and a
        // freshly opened one.
        EXPECT_EQ(inOrder, c.next);
        EXPECT_EQ(store.getStringList(QStringLiteral("list")), c.next);
        EXPECT_EQ(PreferenceStore(file).getStringList(QStringLiteral("list")), c.next);
    }
}

// Edits of every kind in a long deterministic run, reopened now and then: the file always
// reads back as the last list written, including when the gaps between positions run out.
TEST(PreferenceStore, ListReadsBackAfterAnyRunOfEdits)
{
    TempData data;
    const QString file = storeFile(data);
    QStringList model = numbered(0, 20);
    auto store = std::make_unique<PreferenceStore>(file);
    store->setStringList(QStringLiteral("list"), model);
    // A fixed seed makes the run the same every time. The shift drops the low 8 bits of this
    // multiply-add generator, which cycle with short periods.
    quint32 seed = 7;
    const auto next = [&](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<qsizetype>((seed >> 8) % bound);
    };
    for (int step = 0; step < 600; ++step) {
        const QString item = QStringLiteral("step %1").arg(step);
        // For the first 100 steps only case 0 runs; after that, each step picks one of six edits
        // at random.
        switch (step < 100 ? 0 : next(6)) {
        case 0: // always between the same two items: 100 halvings of one gap
            // qMin keeps the index valid once removals have shrunk the list below 10 items.
            model.insert(qMin<qsizetype>(model.size(), 10), item);
            break;
        case 1:
            model.prepend(item);
            break;
        case 2:
            model.append(item);
            break;
        case 3:
            if (!model.isEmpty())
                model.removeAt(next(quint32(model.size())));
            break;
        case 4:
            // A bound of size() + 1 lets the insert also land after the last item.
            model.insert(next(quint32(model.size() + 1)), item);
            break;
        default:
            if (!model.isEmpty())
                model[next(quint32(model.size()))] = item;
        }
        store->setStringList(QStringLiteral("list"), model);
        // At steps 0, 97, 194 and so on, the store is closed and reopened, and the file must read
        // back as the model.
        if (step % 97 == 0) {
            store.reset();
            store = std::make_unique<PreferenceStore>(file);
            ASSERT_EQ(store->getStringList(QStringLiteral("list")), model) << "step " << step;
        }
    }
    // Releasing the store closes it before the final check, which uses a fresh store.
    store.reset();
    EXPECT_EQ(PreferenceStore(file).getStringList(QStringLiteral("list")), model);
}

TEST(PreferenceStore, ListOfAnOlderFileReadsTheSameAndMovesIntoRowsOnItsFirstWrite)
{
    TempData data;
    const QString file = storeFile(data);
    // This older form keeps a list as one JSON text in its preferences row, with no list rows. The
    // store must read it the same way.
    insertRaw(file,
            "INSERT INTO preferences VALUES ('history', 'stringList', '[\"{\\\"a\\\":1}\",\"two ✓\"]');"
            "INSERT INTO preferences VALUES ('kept', 'stringList', '[\"x\"]');");
    {
        PreferenceStore store(file);
        EXPECT_EQ(store.getStringList(QStringLiteral("history")),
                (QStringList {QStringLiteral("{\"a\":1}"), QStringLiteral("two ✓")}));
        // The first write of history moves it into three list rows; kept is never written and
        // still reads from its old form.
        store.setStringList(
                QStringLiteral("history"), {QStringLiteral("{\"a\":1}"), QStringLiteral("two ✓"), QStringLiteral("3")});
    }
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getStringList(QStringLiteral("history")),
            (QStringList {QStringLiteral("{\"a\":1}"), QStringLiteral("two ✓"), QStringLiteral("3")}));
    EXPECT_EQ(listRows(file, QStringLiteral("history")).size(), 3u);
    EXPECT_EQ(reopened.getStringList(QStringLiteral("kept")), QStringList {QStringLiteral("x")});
    // Neither list in the older form is taken for damage.
    EXPECT_EQ(reopened.quarantinedCount(), 0);
}

TEST(PreferenceStore, ListChangesTypeAndIsRemovedWithItsRows)
{
    TempData data;
    const QString file = storeFile(data);
    {
        PreferenceStore store(file);
        store.setStringList(QStringLiteral("a"), numbered(0, 5));
        // Turning a list into a string, or removing it, must also delete the list's rows.
        store.setString(QStringLiteral("a"), QStringLiteral("now text"));
        store.setStringList(QStringLiteral("b"), numbered(0, 5));
        store.remove(QStringLiteral("b"));
        store.setStringList(QStringLiteral("c"), numbered(0, 5));
        store.flush();
        // The empty list is written after a flush, so it must delete five rows already in the file
        // while the key stays and reads as empty.
        store.setStringList(QStringLiteral("c"), {});
    }
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getString(QStringLiteral("a")), QStringLiteral("now text"));
    EXPECT_FALSE(reopened.contains(QStringLiteral("b")));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("c")), QStringList());
    vovedi::sqlite::Connection db(file);
    vovedi::sqlite::Statement count(db, "SELECT count(*) FROM preference_list_items");
    count.step();
    // No row of any key is left behind in the list table.
    EXPECT_EQ(count.columnInt(0), 0);
}

TEST(PreferenceStore, ListSetAsideByItsReaderOrUnreadableItemsIsQuarantinedWhole)
{
    TempData data;
    const QString file = storeFile(data);
    {
        PreferenceStore store(file);
        store.setStringList(QStringLiteral("history"), {QStringLiteral("{\"ok\":1}"), QStringLiteral("{bad")});
        store.setStringList(QStringLiteral("broken"), {QStringLiteral("a"), QStringLiteral("b")});
        store.flush();
        // The caller sets the whole list aside, as if its reader had found record 2 not JSON, and
        // then writes the fixed list.
        store.quarantine(QStringLiteral("history"), QStringLiteral("record 2 is not JSON"));
        store.setStringList(QStringLiteral("history"), {QStringLiteral("{\"ok\":1}")});
    }
    {
        vovedi::sqlite::Connection db(file);
        // Replaces one item's text in the file with a value the store cannot read on reopen.
        db.execute("UPDATE preference_list_items SET value = CAST(X'C328' AS TEXT) "
                   "WHERE key = 'broken' AND value = 'b'");
    }
    LogCapture log;
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getStringList(QStringLiteral("history")), QStringList {QStringLiteral("{\"ok\":1}")});
    // One unreadable item makes the whole broken list unavailable, rather than giving back a
    // partial list.
    EXPECT_FALSE(reopened.contains(QStringLiteral("broken")));
    EXPECT_TRUE(log.contains(QStringLiteral("Preference 'broken' could not be read"))) << log.dump();

    vovedi::sqlite::Connection db(file);
    vovedi::sqlite::Statement kept(db, "SELECT key, value FROM quarantined_preferences ORDER BY id");
    ASSERT_TRUE(kept.step());
    // Each list is kept aside whole as one JSON array: first history as the caller set it aside,
    // then broken. broken's item bytes are compared raw through columnBytes.
    EXPECT_EQ(kept.columnText(1), QStringLiteral(R"(["{\"ok\":1}","{bad"])"));
    ASSERT_TRUE(kept.step());
    EXPECT_EQ(kept.columnText(0), QStringLiteral("broken"));
    EXPECT_EQ(kept.columnBytes(1), std::string_view("[\"a\",\"\xC3(\"]"));
}

namespace {

// Overwrites one page in the middle of a closed store file with noise.
void damageMiddlePage(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    const qint64 pages = f.size() / pageSize;
    ASSERT_GT(pages, 20);
    // pages / 2 * pageSize is the byte offset of the middle page. With more than 20 pages, this
    // page lies well clear of the first page of the file.
    f.seek(pages / 2 * pageSize);
    f.write(QByteArray(pageSize, '\x5a'));
}

QStringList bigItems(int count)
{
    QStringList list;
    // Each item repeats its number 60 times, so 3000 items fill most of the file's pages, and the
    // test below expects the middle page to hit this list.
    for (int i = 0; i < count; ++i)
        list.push_back(QStringLiteral("%1 ").arg(i).repeated(60));
    return list;
}

} // namespace

// One damaged page: the store notices on opening, moves the file aside whole, and starts a
// new one from everything it could still read; the user is told once.
TEST(PreferenceStore, DamagedPageMovesTheFileAsideAndKeepsWhatCouldBeRead)
{
    TempData data;
    const QString file = storeFile(data);
    {
        PreferenceStore store(file);
        store.setInt(QStringLiteral("count"), 12);
        store.setString(QStringLiteral("name"), QStringLiteral("Zoë"));
        store.setStringList(QStringLiteral("aaa first list"), {QStringLiteral("a1"), QStringLiteral("a2")});
        store.setStringList(QStringLiteral("mmm big list"), bigItems(3000));
        store.setStringList(QStringLiteral("zzz last list"), {QStringLiteral("z1")});
        store.flush();
        // A quarantine row made before the damage must carry over into the new file.
        store.quarantine(QStringLiteral("count"), QStringLiteral("set aside earlier"));
    }
    damageMiddlePage(file);
    QByteArray damaged;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The damaged bytes are kept so the file set aside can be checked to be exactly them.
        damaged = f.readAll();
    }

    LogCapture log;
    {
        PreferenceStore store(file);
        EXPECT_TRUE(store.isPersistent());
        EXPECT_EQ(store.getInt(QStringLiteral("count")), 12);
        EXPECT_EQ(store.getString(QStringLiteral("name")), QStringLiteral("Zoë"));
        EXPECT_EQ(store.getStringList(QStringLiteral("aaa first list")),
                (QStringList {QStringLiteral("a1"), QStringLiteral("a2")}));
        EXPECT_EQ(store.getStringList(QStringLiteral("zzz last list")), QStringList {QStringLiteral("z1")});
        // Missing some of its items, the big list is not passed off as whole.
        EXPECT_FALSE(store.contains(QStringLiteral("mmm big list")));
        // Only the earlier quarantine row is there; the big list with lost items is simply left
        // out, not counted as quarantined.
        EXPECT_EQ(store.quarantinedCount(), 1);

        // The notice is handed out once, and then it is gone from this store and from a reopened
        // one.
        const QStringList notices = store.takeDamageNotices();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.front().startsWith(
                QStringLiteral("Some saved data could not be read and was kept aside in %1.damaged-").arg(file)))
                << notices.front().toStdString();
        EXPECT_TRUE(store.takeDamageNotices().isEmpty());
        store.setString(QStringLiteral("after"), QStringLiteral("ok"));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("is damaged"))) << log.dump();
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getString(QStringLiteral("after")), QStringLiteral("ok"));
    EXPECT_EQ(reopened.getInt(QStringLiteral("count")), 12);
    EXPECT_TRUE(reopened.takeDamageNotices().isEmpty());

    QStringList aside = QDir(data.path()).entryList({QStringLiteral("prefs.sqlite.damaged-*")});
    // The WAL and shared-memory side files may be set aside too, so only the main database copy is
    // counted and compared.
    aside.removeIf([](const QString &name) { return name.endsWith(u"-wal") || name.endsWith(u"-shm"); });
    ASSERT_EQ(aside.size(), 1);
    QFile kept(data.file(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
}

// Damage found by a later write: the store starts a new file from what it holds, and the
// write that met the damage lands there.
TEST(PreferenceStore, WriteThatMeetsADamagedPageStartsANewFileFromWhatTheStoreHolds)
{
    TempData data;
    const QString file = storeFile(data);
    PreferenceStore store(file);
    store.setString(QStringLiteral("name"), QStringLiteral("Zoë"));
    QStringList list = bigItems(3000);
    store.setStringList(QStringLiteral("list"), list);
    store.flush();
    {
        // Everything into the database file, where one page then breaks.
        vovedi::sqlite::Connection db(file);
        // The truncating checkpoint moves every logged page into the main file and empties the
        // log, so the damage below hits data that must be read from the file.
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    damageMiddlePage(file);
    {
        // A write from elsewhere, so that the store reads its pages from the file again.
        vovedi::sqlite::Connection db(file);
        db.execute("INSERT INTO quarantined_preferences (key, reason, quarantined_at) VALUES ('x', 'y', 'z')");
    }

    LogCapture log;
    // Replacing 3000 items with 10 means deleting every old row, among them the rows on the
    // damaged page.
    list = numbered(0, 10); // deletes every row of the old list, the damaged page's among them
    QString error = QStringLiteral("not finished");
    vovedi::test::run([&]() -> QCoro::Task<void> {
        try {
            // The write meets the damaged page. The store starts a new file from what it holds,
            // and the awaited write still completes without throwing.
            co_await store.setStringList(QStringLiteral("list"), list);
            error.clear();
        } catch (const PreferenceStoreError &e) {
            error = QString::fromUtf8(e.what());
        }
    }());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("is damaged"))) << log.dump();
    // Lets queued events run before the notices are taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.takeDamageNotices().size(), 1);
    store.setInt(QStringLiteral("later"), 1);
    store.flush();

    PreferenceStore reopened(file);
    // The new file holds the write that met the damage, the value held since before it, and the
    // later write.
    EXPECT_EQ(reopened.getStringList(QStringLiteral("list")), list);
    EXPECT_EQ(reopened.getString(QStringLiteral("name")), QStringLiteral("Zoë"));
    EXPECT_EQ(reopened.getInt(QStringLiteral("later")), 1);
    QStringList aside = QDir(data.path()).entryList({QStringLiteral("prefs.sqlite.damaged-*")});
    aside.removeIf([](const QString &name) { return name.endsWith(u"-wal") || name.endsWith(u"-shm"); });
    EXPECT_EQ(aside.size(), 1);
}
