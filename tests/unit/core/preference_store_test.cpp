#include "core/preference_store.h"
#include "core/sqlite.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    PreferenceStore {file}; // creates the schema
    vovedi::sqlite::Connection db(file);
    db.execute(sql);
}

int quarantineRows(const QString &file, const QString &key)
{
    vovedi::sqlite::Connection db(file);
    vovedi::sqlite::Statement count(db, "SELECT count(*) FROM quarantined_preferences WHERE key = ?1");
    count.bind(1, key).step();
    return static_cast<int>(count.columnInt(0));
}

} // namespace

TEST(PreferenceStore, ReopensWithEveryValueExactlyAsWritten)
{
    TempData data;
    const QString longText(300'000, u'✿');
    QStringList manyItems;
    for (int i = 0; i < 5000; ++i)
        manyItems.push_back(QStringLiteral("item %1 ✓").arg(i));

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
    EXPECT_EQ(reopened.keys().size(), static_cast<qsizetype>(values.size()));
    for (const auto &[key, value] : values) {
        SCOPED_TRACE(key.toStdString());
        const auto stored = reopened.value(key);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, value);
        if (const double *d = std::get_if<double>(&value)) {
            EXPECT_EQ(std::signbit(*d), std::signbit(std::get<double>(*stored)));
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    reopened.setDouble(QStringLiteral("double.nan"), nan);
    reopened.flush();
    EXPECT_TRUE(std::isnan(*PreferenceStore(storeFile(data)).getDouble(QStringLiteral("double.nan"))));
}

TEST(PreferenceStore, TypedGettersRefuseAValueOfAnotherType)
{
    TempData data;
    PreferenceStore store(storeFile(data));
    store.setString(QStringLiteral("mode"), QStringLiteral("2"));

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
        for (int i = 0; i < 500; ++i)
            store.setInt(QStringLiteral("counter"), i);
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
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
        for (const char *piece : {"[", "{\"a\":\"é\"}", ",", "{\"b\":2}", "]"})
            pieces.pieces.push_back(std::make_shared<const std::string>(piece));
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
    const bool written = vovedi::test::run([&]() -> QCoro::Task<bool> {
        co_await store.setString(QStringLiteral("k"), QStringLiteral("v"));
        co_return PreferenceStore(storeFile(data)).getString(QStringLiteral("k")) == QStringLiteral("v");
    }());
    EXPECT_TRUE(written);
}

TEST(PreferenceStore, FileThatCannotBeCreatedKeepsValuesInMemoryAndFailsWrites)
{
    LogCapture log;
    PreferenceStore store(QStringLiteral("/proc/vovedi-no-such-dir/prefs.sqlite"));
    EXPECT_FALSE(store.isPersistent());

    QString error;
    vovedi::test::run([&]() -> QCoro::Task<void> {
        try {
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
        EXPECT_EQ(store.keys(), QStringList {QStringLiteral("fine")});
        EXPECT_EQ(store.quarantinedCount(), 6);
        for (const char *key : {"count", "name", "list", "torn", "flag", "what"})
            EXPECT_TRUE(
                    log.contains(QStringLiteral("Preference '%1' could not be read").arg(QLatin1String(key))))
                    << key << log.dump();
        store.setInt(QStringLiteral("count"), 12);
    }
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt(QStringLiteral("count")), 12);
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
        store.quarantine(QStringLiteral("profile"), QStringLiteral("invalid JSON"));
        store.setString(QStringLiteral("profile"), QStringLiteral("{}"));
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
    const QByteArray garbage = QByteArray("this is not a database, just noise ").repeated(300);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    LogCapture log;
    {
        PreferenceStore store(file);
        EXPECT_TRUE(store.isPersistent());
        EXPECT_TRUE(store.keys().isEmpty());
        store.setString(QStringLiteral("after"), QStringLiteral("ok"));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("is damaged"))) << log.dump();
    EXPECT_EQ(PreferenceStore(file).getString(QStringLiteral("after")), QStringLiteral("ok"));

    const QStringList aside = QDir(data.path()).entryList({QStringLiteral("prefs.sqlite.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(data.file(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
}

// A writer process killed at varied moments leaves every key at one whole value.
TEST(PreferenceStore, KilledWriterNeverLeavesATornValue)
{
    for (const int roundsBeforeKill : {1, 2, 5, 9}) {
        SCOPED_TRACE(roundsBeforeKill);
        TempData data;
        const QString file = storeFile(data);
        QProcess writer;
        writer.start(QStringLiteral(VOVEDI_PREFS_STRESS_WRITER), {file});
        ASSERT_TRUE(writer.waitForStarted());
        int rounds = 0;
        while (rounds < roundsBeforeKill && writer.waitForReadyRead(30'000)) {
            while (writer.canReadLine()) {
                writer.readLine();
                ++rounds;
            }
        }
        writer.kill();
        writer.waitForFinished();

        PreferenceStore store(file);
        EXPECT_EQ(store.quarantinedCount(), 0);
        if (const auto big = store.getString(QStringLiteral("big"))) {
            ASSERT_EQ(big->size(), 1 << 20);
            EXPECT_EQ(big->count(big->front()), big->size());
        }
        if (const auto list = store.getStringList(QStringLiteral("list"))) {
            ASSERT_EQ(list->size(), 2000);
            EXPECT_EQ(list->count(list->front()), 2000);
        }
        EXPECT_TRUE(store.getInt(QStringLiteral("round")).value_or(0) >= 0);
    }
}
