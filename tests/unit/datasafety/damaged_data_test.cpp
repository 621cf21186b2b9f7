// Damaged data, store by store: whatever the damage, the application starts, tells the user
// once in words where the unreadable data was kept, and keeps it byte for byte, never
// overwriting or deleting it; a folder it cannot write to is refused at start.

#include "app/startup.h"
#include "core/sqlite.h"

#include "data_folder.h"
#include "temp_data.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace vovedi;
using namespace vovedi::test;

// The records put in before the damage, one per store, found again by their text.
const QString kSeedMood = QStringLiteral("seed mood note");
const QString kSeedJournal = QStringLiteral("seed journal entry");
const QString kSeedChat = QStringLiteral("seed chat message");
const QString kSeedMemo = QStringLiteral("seed memo");

// Seeds one record per store through the real services, so every later case starts from the same
// filled folder. An ASSERT here returns only from this function, so the caller checks
// HasFatalFailure afterwards.
void seed(const AppPaths &paths)
{
    AppServices services(foundationFor(paths));
    // openEverything returns the journal's error text, so an empty result means every store
    // opened, the journal included.
    ASSERT_TRUE(openEverything(services).isEmpty());
    MoodEntry mood;
    mood.score = 6;
    mood.notes = kSeedMood;
    mood.timestamp = services.clock().now();
    ASSERT_EQ(run(services.get<MoodService>().addMoodEntry(mood)), std::nullopt);
    JournalEntry entry;
    entry.title = kSeedJournal;
    entry.content = QStringLiteral("written before the damage");
    entry.createdAt = entry.updatedAt = services.clock().now();
    // A successful journal insert is expected to return a positive id. Zero or less means the seed
    // never reached the journal file.
    ASSERT_GT(run(services.get<DatabaseService>().insertJournalEntry(entry)), 0);
    // The reply to the message is not checked. Awaiting historySaved is what proves the chat
    // history reached the preference file before the damage.
    run(services.get<AiService>().sendMessage(kSeedChat));
    ASSERT_TRUE(run(services.get<AiService>().historySaved()));
    VoiceMemo memo;
    memo.id = QStringLiteral("1767600000000");
    memo.title = kSeedMemo;
    memo.createdAt = services.clock().now();
    ASSERT_EQ(run(services.get<VoiceService>().addMemo(memo)), std::nullopt);
    // One activity is recorded so that the activity log and its counts exist on disk. Their damage
    // cases then replace real data.
    services.get<ActivityService>().recordActivity(QStringLiteral("mood"), QStringLiteral("seed"), QString());
    ASSERT_TRUE(run(services.get<ActivityService>().settled()));
    // Delivers completions the store threads have queued, so everything is written before this
    // AppServices is destroyed and the files are damaged.
    settle(services);
}

// Which seeded records the running services show.
QStringList seedsPresent(AppServices &services)
{
    // Collects the name of each store whose seed record the running services show. When nothing is
    // lost the list has four names, one per seed.
    QStringList present;
    for (const MoodEntry &entry : services.get<MoodService>().entries())
        if (entry.notes == kSeedMood)
            present.push_back(QStringLiteral("mood"));
    // Reading the journal throws when the file was refused. Catching it leaves the journal out of
    // the list and still lets the other stores be counted.
    try {
        for (const JournalEntry &entry : run(services.get<DatabaseService>().getJournalEntries()))
            if (entry.title == kSeedJournal)
                present.push_back(QStringLiteral("journal"));
    } catch (const std::exception &) {
    }
    for (const ChatMessage &message : services.get<AiService>().messages())
        if (message.text == kSeedChat)
            present.push_back(QStringLiteral("chat"));
    for (const VoiceMemo &memo : services.get<VoiceService>().memos())
        if (memo.title == kSeedMemo)
            present.push_back(QStringLiteral("memo"));
    // The refused-at-start case compares this list's size with 4, and the main test checks each
    // undamaged store by name.
    return present;
}

// Writes once through each store after the damage: none of it may land on the kept data.
void writeThroughEveryStore(AppServices &services)
{
    // Every result below is discarded: a damaged store may reject the write. The point is only to
    // give each store a chance to touch the kept data.
    MoodEntry mood;
    mood.score = 3;
    mood.notes = QStringLiteral("after the damage");
    mood.timestamp = services.clock().now();
    (void)run(services.get<MoodService>().addMoodEntry(mood));
    JournalEntry entry;
    entry.title = QStringLiteral("after the damage");
    entry.createdAt = entry.updatedAt = services.clock().now();
    // The insert is wrapped because a journal that was left in place throws instead of writing.
    try {
        (void)run(services.get<DatabaseService>().insertJournalEntry(entry));
    } catch (const std::exception &) {
        // a journal left in place is not written to
    }
    // awaiting historySaved makes the chat write reach disk before the bytes are compared.
    run(services.get<AiService>().sendMessage(QStringLiteral("after the damage")));
    (void)run(services.get<AiService>().historySaved());
    // openEverything links RewardService to the activity service, so both are awaited before the
    // final settle.
    services.get<ActivityService>().recordActivity(QStringLiteral("journal"), QStringLiteral("after"), QString());
    (void)run(services.get<ActivityService>().settled());
    (void)run(services.get<RewardService>().settled());
    settle(services);
}

// --- the damage -----------------------------------------------------------------------

int pageSizeOf(const QByteArray &file)
{
    // The page size is read as the big-endian 16-bit field at offsets 16 and 17 of the SQLite
    // header. For example, bytes 0x10 0x00 give 4096. The file must be at least 18 bytes long.
    const int size = (static_cast<unsigned char>(file.at(16)) << 8) | static_cast<unsigned char>(file.at(17));
    // A stored 1 stands for 65536, which does not fit in 16 bits.
    return size == 1 ? 65536 : size;
}

// The file is truncated and then written whole. A failed open aborts only this helper, and the
// callers check HasFatalFailure.
void rewrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void makeEmpty(const QString &path)
{
    // Leaves a file of zero bytes, which the table expects to be treated as having nothing to
    // keep.
    rewrite(path, {});
}

void truncateHalf(const QString &path)
{
    const QByteArray bytes = bytesOf(path);
    // Keeps half the file plus 100 bytes. For example, 8192 bytes become 4196: the header still
    // says SQLite, but later pages are cut short.
    rewrite(path, bytes.left(bytes.size() / 2 + 100));
}

void flipBits(const QString &path)
{
    QByteArray bytes = bytesOf(path);
    // Every page after the first gets its first 12 bytes XORed with a fixed mask. The first page,
    // with the file header, is left intact, so the file still looks like a database.
    const int page = pageSizeOf(bytes);
    // The headers of the pages after the first, where every table and index starts.
    for (qsizetype at = page; at + 12 < bytes.size(); at += page)
        for (int i = 0; i < 12; ++i)
            bytes[at + i] = static_cast<char>(bytes.at(at + i) ^ 0x5a);
    // The size is unchanged; only the masked header bytes differ.
    rewrite(path, bytes);
}

void zeroPage(const QString &path)
{
    QByteArray bytes = bytesOf(path);
    const int page = pageSizeOf(bytes);
    // A second page must exist to be zeroed. With a 4096-byte page the file needs at least 8192
    // bytes.
    ASSERT_GE(bytes.size(), 2 * page);
    // Overwrites the whole second page with zeros, keeping the file's length.
    bytes.replace(page, page, QByteArray(page, '\0'));
    rewrite(path, bytes);
}

void notADatabase(const QString &path)
{
    // Two hundred copies of one line of text give a file of the right name with no SQLite header
    // at all.
    rewrite(path, QByteArray("These are my notes, saved by another program.\n").repeated(200));
}

void newerSchema(const QString &path)
{
    // Changed through SQLite itself, so the file stays a valid database. Only its user_version
    // differs, and the table expects the application to refuse it and leave it where it is.
    sqlite::Connection db(path);
    db.execute("PRAGMA user_version = 99");
}

// A file that belongs to someone else and is only theirs to read.
void unreadable(const QString &path)
{
    // Hands the file to another owner and group and gives it mode 0600, so only that owner may
    // read it. Changing the owner needs root, which is why these rows set needsOtherUser.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
}

// Replaces what the preference file holds under `key` with the given list items.
void storeListItems(const AppPaths &paths, const QString &key, const QStringList &items)
{
    // All three statements run in one transaction, so the key's list is replaced in a single
    // commit.
    sqlite::Connection db(paths.preferencesFile());
    sqlite::Transaction transaction(db);
    // Old items go first, so no item of the seeded list survives beside the new ones.
    sqlite::Statement(db, "DELETE FROM preference_list_items WHERE key = ?1").bind(1, key).step();
    // A list key keeps NULL in preferences.value, because its items live in preference_list_items.
    sqlite::Statement(db, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, 'stringList', NULL)")
            .bind(1, key)
            .step();
    sqlite::Statement insert(db, "INSERT INTO preference_list_items (key, position, value) VALUES (?1, ?2, ?3)");
    for (qsizetype i = 0; i < items.size(); ++i) {
        insert.reset();
        // Positions are spaced by 1 << 20: items 0, 1 and 2 get 0, 1048576 and 2097152. The
        // statement is reset before each new binding.
        insert.bind(1, key).bind(2, qint64(i) << 20).bind(3, items.at(i)).step();
    }
    transaction.commit();
}

void storeText(const AppPaths &paths, const QString &key, const QString &text)
{
    sqlite::Connection db(paths.preferencesFile());
    // A single value is stored directly in preferences.value with type 'string', replacing any row
    // for the key.
    sqlite::Statement(db, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, 'string', ?2)")
            .bind(1, key)
            .bind(2, text)
            .step();
}

// What the quarantine table holds for `key`, as texts (a list's items, or one value).
QStringList quarantinedItems(const AppPaths &paths, const QString &key)
{
    sqlite::Connection db(paths.preferencesFile());
    // A key may have several quarantined rows, and they are read in the order SQLite returns them.
    sqlite::Statement rows(db, "SELECT type, value FROM quarantined_preferences WHERE key = ?1");
    rows.bind(1, key);
    QStringList items;
    while (rows.step()) {
        // Rows that are not lists hold their value as text and are taken as one item.
        if (rows.columnText(0) != QLatin1String("stringList")) {
            items.push_back(rows.columnText(1));
            continue;
        }
        // A list row holds its items as a JSON array of strings. It is flattened item by item, so
        // the result matches valueBefore's order.
        for (const auto &item : nlohmann::json::parse(std::string(rows.columnBytes(1))))
            items.push_back(QString::fromStdString(item.get<std::string>()));
    }
    return items;
}

// --- the table ------------------------------------------------------------------------

enum class Outcome {
    startsFresh, // nothing was there to keep: no notice, the store works
    movedAside, // the whole file kept beside the new one, byte for byte
    quarantined, // the value kept in the preference file's quarantine table
    leftInPlace, // the file refused and left where it is, byte for byte
    refusedAtStart, // the process stops before opening anything
};

// Says where a case's damage lands and what targetPath hands to the damage function.
enum class Target { preferencesFile, journalFile, preferenceValue, dataFolder };

// One row of the table: how to damage which store, and what the application must then do.
struct DamageCase {
    const char *name;
    const char *store; // for failure messages
    Target target;
    // A null key is used for every target except preferenceValue.
    const char *key; // for preferenceValue
    std::function<void(const AppPaths &, const QString &)> damage; // gets the target's path
    Outcome outcome;
    QStringList mayLose; // seeded records that go with the damaged store
    // Rows that give a file to another owner are skipped unless the tests run as root.
    bool needsOtherUser = false;
};

// Mood, chat and memo records live in the preference file, so damaging that file may lose all
// three. The journal seed lives in its own database.
const QStringList kPreferenceSeeds = {QStringLiteral("mood"), QStringLiteral("chat"), QStringLiteral("memo")};

// Adapts a damage function that only needs a path to the row's two-argument form, ignoring the
// paths.
auto onFile(void (*damage)(const QString &))
{
    return [damage](const AppPaths &, const QString &path) { damage(path); };
}

// The items are captured by value, so each row keeps its own list after the table is built.
auto listItems(QStringList items)
{
    return [items](const AppPaths &paths, const QString &key) { storeListItems(paths, key, items); };
}

const std::vector<DamageCase> &damageCases()
{
    // Built once on first use. Each name becomes a test name, so names must be unique and usable
    // as identifiers.
    static const std::vector<DamageCase> cases = {
            {"PreferencesEmpty", "preference file", Target::preferencesFile, nullptr, onFile(makeEmpty),
                    Outcome::startsFresh, kPreferenceSeeds},
            {"PreferencesTruncated", "preference file", Target::preferencesFile, nullptr, onFile(truncateHalf),
                    Outcome::movedAside, kPreferenceSeeds},
            {"PreferencesBitFlips", "preference file", Target::preferencesFile, nullptr, onFile(flipBits),
                    Outcome::movedAside, kPreferenceSeeds},
            {"PreferencesZeroedPage", "preference file", Target::preferencesFile, nullptr, onFile(zeroPage),
                    Outcome::movedAside, kPreferenceSeeds},
            {"PreferencesNotADatabase", "preference file", Target::preferencesFile, nullptr,
                    onFile(notADatabase), Outcome::movedAside, kPreferenceSeeds},
            {"PreferencesUnreadable", "preference file", Target::preferencesFile, nullptr, onFile(unreadable),
                    Outcome::movedAside, kPreferenceSeeds, true},
            {"JournalEmpty", "journal database", Target::journalFile, nullptr, onFile(makeEmpty),
                    Outcome::startsFresh, {QStringLiteral("journal")}},
            {"JournalTruncated", "journal database", Target::journalFile, nullptr, onFile(truncateHalf),
                    Outcome::movedAside, {QStringLiteral("journal")}},
            {"JournalBitFlips", "journal database", Target::journalFile, nullptr, onFile(flipBits),
                    Outcome::movedAside, {QStringLiteral("journal")}},
            {"JournalZeroedPage", "journal database", Target::journalFile, nullptr, onFile(zeroPage),
                    Outcome::movedAside, {QStringLiteral("journal")}},
            {"JournalNotADatabase", "journal database", Target::journalFile, nullptr, onFile(notADatabase),
                    Outcome::movedAside, {QStringLiteral("journal")}},
            {"JournalNewerSchema", "journal database", Target::journalFile, nullptr, onFile(newerSchema),
                    Outcome::leftInPlace, {QStringLiteral("journal")}},
            {"JournalUnreadable", "journal database", Target::journalFile, nullptr, onFile(unreadable),
                    Outcome::movedAside, {QStringLiteral("journal")}, true},
            {"MoodEntriesWrongTypes", "mood check-ins", Target::preferenceValue, "mood_entries",
                    listItems({QStringLiteral(R"({"id":"one","score":"high","timestamp":true})")}),
                    Outcome::quarantined, {QStringLiteral("mood")}},
            {"MoodEntriesFiftyMegabytes", "mood check-ins", Target::preferenceValue, "mood_entries",
                    listItems({QString(50 * 1024 * 1024, QLatin1Char('7'))}), Outcome::quarantined,
                    {QStringLiteral("mood")}},
            {"ChatHistoryWrongTypes", "chat history", Target::preferenceValue, "ai_chat_history",
                    listItems({QStringLiteral(R"({"text":["not","text"],"isUser":"yes","timestamp":5})")}),
                    Outcome::quarantined, {QStringLiteral("chat")}},
            {"VoiceMemosWrongTypes", "voice memos", Target::preferenceValue, "voice_memos",
                    listItems({QStringLiteral(R"(["a list, not a memo"])")}), Outcome::quarantined,
                    {QStringLiteral("memo")}},
            {"WorkoutsWrongTypes", "workouts", Target::preferenceValue, "workouts",
                    listItems({QStringLiteral(R"({"id":1,"name":null,"duration":"long"})")}), Outcome::quarantined,
                    {}},
            {"RewardsWrongTypes", "rewards", Target::preferenceValue, "rewards",
                    listItems({QStringLiteral(R"({"id":"first_steps","points":"many","isUnlocked":"yes"})")}),
                    Outcome::quarantined, {}},
            {"ActivityLogWrongTypes", "activity log", Target::preferenceValue, "activity_log_0",
                    listItems({QStringLiteral(R"({"type":7,"title":{},"timestamp":"yesterday"})")}),
                    Outcome::quarantined, {}},
            {"ActivityCountsNotAnObject", "reward counts", Target::preferenceValue, "activity_counts",
                    [](const AppPaths &paths, const QString &key) {
                        // Stores a JSON array where the reward counts are read as an object.
                        storeText(paths, key, QStringLiteral(R"(["mood", 3])"));
                    },
                    Outcome::quarantined, {}},
            {"ReadOnlyDataFolder", "data folder", Target::dataFolder, nullptr,
                    [](const AppPaths &, const QString &path) {
                        // Mode 0500 lets the owner read and enter the folder but not create or
                        // change anything in it.
                        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0500), 0);
                    },
                    Outcome::refusedAtStart, {}},
    };
    // ValuesIn copies the rows out of this static vector.
    return cases;
}

// Gives a file path for file targets and the data folder for the folder case. For preferenceValue
// it returns the key itself, which the damage function and the SQL lookups use.
QString targetPath(const DamageCase &row, const AppPaths &paths)
{
    switch (row.target) {
    case Target::preferencesFile:
        return paths.preferencesFile();
    case Target::journalFile:
        return paths.databaseFile();
    case Target::preferenceValue:
        return QString::fromLatin1(row.key);
    case Target::dataFolder:
        return paths.dataDir;
    }
    // Reached only for a Target value outside the four listed.
    return {};
}

// The main file of what was moved aside from `path` (its -wal and -shm are beside it).
QStringList movedAsideFrom(const QString &path)
{
    // Looks in the file's own folder for names beginning with the file name plus ".damaged-".
    // Hidden is included so that files whose names start with a dot are found too.
    const QFileInfo info(path);
    QStringList found;
    for (const QString &name : QDir(info.absolutePath())
                    .entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden)) {
        // The -wal and -shm companions are skipped. For example, "<name>.damaged-<x>" and
        // "<name>.damaged-<x>-wal" count as one kept file.
        if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")))
            found.push_back(info.absolutePath() + QLatin1Char('/') + name);
    }
    return found;
}

// An empty fixture; each test gets its row from GetParam.
class DamagedData : public ::testing::TestWithParam<DamageCase> {
};

TEST_P(DamagedData, StartsTellsOnceAndKeepsTheUnreadableData)
{
    const DamageCase &row = GetParam();
    // A prefix for every failure message naming the store and the case.
    const std::string where = std::string(row.store) + " / " + row.name + ": ";
    if (row.needsOtherUser && ::geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs the tests to run as root";
    TempData data;
    const AppPaths paths = data.paths();
    seed(paths);
    // ASSERTs inside seed and the damage functions end only those helpers, so the test stops here
    // on their failure.
    if (HasFatalFailure())
        return;
    const QString target = targetPath(row, paths);
    row.damage(paths, target);
    if (HasFatalFailure())
        return;
    const bool isFile = row.target == Target::preferencesFile || row.target == Target::journalFile;
    // The bytes are taken after the damage, so the later checks prove the file was kept exactly as
    // it was left.
    const QByteArray damaged = isFile ? bytesOf(target) : QByteArray();
    QStringList valueBefore;
    // For a list key the items come back in position order and the NULL preferences value adds
    // nothing. For a single value only the preferences row adds its text.
    if (row.target == Target::preferenceValue) {
        sqlite::Connection db(paths.preferencesFile());
        sqlite::Statement items(db, "SELECT value FROM preference_list_items WHERE key = ?1 ORDER BY position");
        items.bind(1, target);
        while (items.step())
            valueBefore.push_back(items.columnText(0));
        sqlite::Statement value(db, "SELECT value FROM preferences WHERE key = ?1 AND value IS NOT NULL");
        value.bind(1, target);
        while (value.step())
            valueBefore.push_back(value.columnText(0));
    }

    // The first start after the damage.
    {
        // Held for this whole start, so a root run meets file modes as an ordinary user does.
        // Without this the unreadable and read-only cases would pass unnoticed.
        const WithoutRootPowers asAnOrdinaryUser;
        char *messageText = nullptr;
        size_t messageSize = 0;
        // Captures into memory whatever claimDataFolder prints. The buffer and its size are valid
        // only after fclose, and the buffer is freed once copied.
        std::FILE *messages = open_memstream(&messageText, &messageSize);
        auto lock = claimDataFolder(paths, messages);
        std::fclose(messages);
        const QString message = QString::fromUtf8(messageText, static_cast<qsizetype>(messageSize));
        std::free(messageText);
        if (row.outcome == Outcome::refusedAtStart) {
            EXPECT_EQ(lock, nullptr) << where << "a folder it cannot save in was accepted: every change would be lost";
            EXPECT_TRUE(message.contains(QStringLiteral("Cannot save in the data folder ") + paths.dataDir))
                    << where << "message: " << message.toStdString();
            ::chmod(QFile::encodeName(paths.dataDir).constData(), 0700);
            // Write access was given back just above, so all four seeds must still be there:
            // refusing at start may not cost any data.
            AppServices services(foundationFor(paths));
            (void)openEverything(services);
            EXPECT_EQ(seedsPresent(services).size(), 4) << where << "lost: " << seedsPresent(services).join(u',').toStdString();
            return;
        }
        // Every other outcome must start. A null lock ends the test with the printed message.
        ASSERT_NE(lock, nullptr) << where << "refused at start: " << message.toStdString();

        AppServices services(foundationFor(paths));
        const QString journalError = openEverything(services);
        const QStringList present = seedsPresent(services);
        // Only stores listed in mayLose may be missing. Every other seed must survive damage that
        // is not its own.
        for (const QString &store : {QStringLiteral("mood"), QStringLiteral("journal"), QStringLiteral("chat"),
                     QStringLiteral("memo")}) {
            if (!row.mayLose.contains(store)) {
                EXPECT_TRUE(present.contains(store)) << where << "lost the undamaged " << store.toStdString();
            }
        }
        // The writes come before the notices are taken and before the kept bytes are checked. Any
        // of them landing on the kept data fails the comparisons below.
        writeThroughEveryStore(services);
        // The notices gathered during this start; the second start expects to take none of them
        // again.
        const QStringList notices = services.store().takeDamageNotices();
        switch (row.outcome) {
        case Outcome::startsFresh:
            EXPECT_TRUE(notices.isEmpty()) << where << notices.join(u'\n').toStdString();
            EXPECT_TRUE(journalError.isEmpty()) << where << journalError.toStdString();
            break;
        case Outcome::movedAside: {
            // Exactly one notice, and it must name the kept file, so the user is told once where
            // the data went.
            ASSERT_EQ(notices.size(), 1) << where << "notices: " << notices.join(u'\n').toStdString();
            const QStringList aside = movedAsideFrom(target);
            ASSERT_EQ(aside.size(), 1) << where << "the damaged file was not kept aside";
            EXPECT_TRUE(notices.first().contains(aside.first()))
                    << where << "the notice does not say where: " << notices.first().toStdString();
            break;
        }
        case Outcome::quarantined:
            ASSERT_EQ(notices.size(), 1) << where << "notices: " << notices.join(u'\n').toStdString();
            // A quarantined value stays inside the preference file, so the notice must name that
            // file.
            EXPECT_TRUE(notices.first().contains(paths.preferencesFile())) << where << notices.first().toStdString();
            break;
        case Outcome::leftInPlace:
            ASSERT_EQ(notices.size(), 1) << where << "notices: " << notices.join(u'\n').toStdString();
            EXPECT_TRUE(notices.first().contains(target)) << where << notices.first().toStdString();
            // A journal left in place must not open, and its error must reach openEverything.
            EXPECT_FALSE(journalError.isEmpty()) << where << "a journal it cannot understand was opened";
            break;
        case Outcome::refusedAtStart:
            break;
        }
    }

    // What was kept, after the writes and after a second start, which tells nothing again.
    for (int start = 0; start < 2; ++start) {
        // Pass 0 checks what the first start left. Pass 1 starts again, writes again and checks
        // the same things once more.
        if (start == 1) {
            const WithoutRootPowers asAnOrdinaryUser;
            auto lock = claimDataFolder(paths);
            ASSERT_NE(lock, nullptr) << where;
            AppServices services(foundationFor(paths));
            (void)openEverything(services);
            writeThroughEveryStore(services);
            const QStringList notices = services.store().takeDamageNotices();
            // A file left in place stays unusable, so it is reported at every start. Anything
            // moved aside or quarantined is reported only once.
            if (row.outcome == Outcome::leftInPlace) { // still there, still unusable: told at each start
                EXPECT_EQ(notices.size(), 1) << where << notices.join(u'\n').toStdString();
            } else {
                EXPECT_EQ(notices, QStringList()) << where << "told again on the next start";
            }
        }
        const std::string when = start == 0 ? "after the first start: " : "after the second start: ";
        switch (row.outcome) {
        case Outcome::movedAside: {
            const QStringList aside = movedAsideFrom(target);
            ASSERT_EQ(aside.size(), 1) << where << when << "kept copies: " << aside.join(u',').toStdString();
            // The kept copy is compared with the bytes captured right after the damage.
            EXPECT_TRUE(bytesOf(aside.first()) == damaged)
                    << where << when << "the kept file changed (" << bytesOf(aside.first()).size() << " bytes, was "
                    << damaged.size() << ")";
            break;
        }
        case Outcome::leftInPlace:
            // The refused journal must still hold exactly the damaged bytes.
            EXPECT_TRUE(bytesOf(target) == damaged) << where << when << "the refused file was written to";
            break;
        case Outcome::quarantined:
            // The quarantine must hold the same texts, in the same order, that the key held before
            // the first start.
            EXPECT_TRUE(quarantinedItems(paths, target) == valueBefore)
                    << where << when << "the unreadable value was not kept as it was";
            break;
        // startsFresh and refusedAtStart keep nothing, so there are no bytes to compare.
        default:
            break;
        }
    }
}

// Each generated test is named after its row, for example
// EveryStore/DamagedData.StartsTellsOnceAndKeepsTheUnreadableData/JournalEmpty.
INSTANTIATE_TEST_SUITE_P(EveryStore, DamagedData, ::testing::ValuesIn(damageCases()),
        [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

} // namespace
