// Export and import of every store: a profile filled through the services goes out and comes
// back exactly, merging adds only what is missing, a damaged or newer file writes nothing, and
// secrets never leave.

#include "app/app_services.h"
#include "app/window_placement.h"
#include "core/manual_clock.h"
#include "models/health_records.h"
#include "models/journal_entry.h"
#include "models/mood_entry.h"
#include "models/safety_plan_item.h"
#include "models/voice_memo.h"
#include "services/activity/activity_service.h"
#include "services/call/call_log.h"
#include "services/call/cross_session_memory.h"
#include "services/care/safety_plan_service.h"
#include "services/chat/ai_service.h"
#include "services/data/data_export.h"
#include "services/data/data_files.h"
#include "services/data/data_import.h"
#include "services/data/data_stores.h"
#include "services/data/export_service.h"
#include "services/health/health_service.h"
#include "services/journal/database_service.h"
#include "services/meditation/meditation_service.h"
#include "services/mood/mood_service.h"
#include "services/reminders/reminder_service.h"
#include "services/rewards/reward_service.h"
#include "services/settings/outside_services_settings.h"
#include "services/voice/voice_service.h"
#include "theme/theme_provider.h"

#include "coro.h"
#include "fake_audio_devices.h"
#include "fake_notifier.h"
#include "fake_secure_store.h"
#include "fake_speech.h"
#include "temp_data.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QRect>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace std::chrono_literals;
using vovedi::AppPaths;
using vovedi::PreferenceStore;
using vovedi::data::DataError;
using vovedi::data::ImportMode;
using vovedi::test::run;

namespace {

// Both secrets contain the word "canary", so the secrets test can look for that one word in the
// exported bytes and catch either of them, in any encoding that keeps the text.
const QString kCanaryPin = QStringLiteral("$argon2id$canary-pin-hash");
const QString kCanaryKey = QStringLiteral("sk-canary-chat-key");

// Builds a local time on the given day of March 2024, always at minute 15, and dereferences the
// optional without a check. For example, at(2, 8) is 2024-03-02 08:15, which is what the CSV test
// expects as "2024-03-02 08:15:00".
vovedi::LocalDateTime at(int day, int hour)
{
    return *vovedi::LocalDateTime::fromLocalFields(2024, 3, day, hour, 15);
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare equal.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file beneath the folder with its bytes, for "nothing was written".
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files and subfolders are included, so a hidden staging folder or a nested database
    // file also counts as written.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Files ending in ".lock" are left out, so the comparison looks only at the data files
        // themselves. Keys are relative to the folder, so snapshots of the same folder taken at
        // different times can be compared directly.
        if (!path.endsWith(QLatin1String(".lock")))
            files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// One profile with a little in every store, written by the services themselves; the secrets
// are set through the settings (into the secure store) and, as an older version might have
// left them, straight into the preferences.
void fillProfile(const AppPaths &paths)
{
    vovedi::AppServices::Foundation foundation {paths};
    // A reference to the clock is kept before ownership moves into the foundation, because the
    // meditation loop below still has to advance it.
    auto clock = std::make_unique<vovedi::ManualClock>(at(4, 9));
    vovedi::ManualClock &time = *clock;
    foundation.clock = std::move(clock);
    // A fixed seed and a manual clock make every run write the same data, which lets the
    // round-trip tests compare exports byte for byte.
    foundation.random = std::make_unique<vovedi::SeededRandom>(7);
    foundation.secureStore = std::make_unique<vovedi::test::FakeSecureStore>();
    foundation.speechRecognizer = std::make_unique<vovedi::test::FakeSpeechRecognizer>();
    foundation.makeTextToSpeech = [] { return std::make_unique<vovedi::test::FakeTextToSpeech>(); };
    foundation.makeNotifier = [] { return std::make_unique<vovedi::test::FakeNotifier>(); };
    foundation.pinHashLimits = vovedi::PinHasher::Limits::minimalForTestsOnly();
    foundation.speakChatReplies = false;
    vovedi::AppServices services(std::move(foundation));
    PreferenceStore &store = services.store();
    (void)store.setInt(QStringLiteral("coins"), 500); // enough for one purchase

    auto &chat = services.get<vovedi::AiService>();
    // The quotes and the newline in the message test how the JSON export escapes text.
    run(chat.sendMessage(QStringLiteral("I feel anxious about work, \"really\"\nanxious")));
    // Waits until the chat history is saved, so it is in the preferences before the final flush.
    run(chat.historySaved());

    auto &journal = services.get<vovedi::DatabaseService>();
    // Three entries on days 1 to 3. Their content holds a comma, quotes and a newline for the CSV
    // quoting test. The merge test relies on one of their ids being taken by the target folder's
    // own entry.
    for (int day = 1; day <= 3; ++day) {
        run(journal.insertJournalEntry({std::nullopt, QStringLiteral("Day %1").arg(day),
                QStringLiteral("Wrote, with a comma and \"quotes\"\nand a second line"), at(day, 21),
                at(day, 22), QStringLiteral("calm"), {QStringLiteral("work"), QStringLiteral("sleep")}}));
    }

    auto &mood = services.get<vovedi::MoodService>();
    // Waits for the stored check-ins to load before adding one, so the add starts from the loaded
    // list.
    run(mood.whenLoaded());
    vovedi::MoodEntry checkIn;
    checkIn.score = 7;
    checkIn.notes = QStringLiteral("better, after a walk");
    checkIn.timestamp = at(2, 8);
    run(mood.addMoodEntry(checkIn));

    QDir().mkpath(paths.recordingsDir());
    const QString recording = paths.recordingsDir() + QStringLiteral("/memo_1.ogg");
    {
        QFile audio(recording);
        EXPECT_TRUE(audio.open(QIODevice::WriteOnly));
        // 4096 bytes of 'o'. The zip test compares the imported recording with exactly these
        // bytes.
        audio.write(QByteArray(4096, 'o'));
    }
    run(services.get<vovedi::VoiceService>().addMemo({QStringLiteral("1709540100000"),
            QStringLiteral("Evening"), recording, at(4, 8), 12, std::nullopt}));

    auto &meditation = services.get<vovedi::MeditationService>();
    // The clock moves one second at a time until the session stops playing, with at most an hour
    // as a bound, so the session finishes and leaves a history entry. The loop also ends if it
    // never stops.
    run(meditation.startSession(vovedi::MeditationService::catalogue().first()));
    for (int second = 0; second < 60 * 60 && meditation.isPlaying(); ++second)
        time.advance(1s);
    EXPECT_FALSE(meditation.history().isEmpty());
    run(meditation.settled());

    auto &health = services.get<vovedi::HealthService>();
    health.addWorkout({QStringLiteral("w1"), QStringLiteral("Run"), QStringLiteral("cardio"), 30, 250,
            at(3, 7), QStringLiteral("park")});
    health.addNutritionEntry({QStringLiteral("n1"), QStringLiteral("Oats"), 300, 10.5, 50, 6, at(3, 8),
            QStringLiteral("breakfast")});
    // The night runs from 23:15 on day 2 to 07:15 on day 3 with quality 8. This is the single row
    // that sleep.csv must hold.
    health.addSleepEntry({QStringLiteral("s1"), at(2, 23), at(3, 7), 8, std::nullopt});
    run(health.saved());

    auto &activity = services.get<vovedi::ActivityService>();
    run(activity.whenLogLoaded());
    activity.recordMoodEntry(QStringLiteral("Good"), QStringLiteral("🙂"));
    activity.recordVoiceMemo(QStringLiteral("Evening"));
    run(activity.settled());

    auto &rewards = services.get<vovedi::RewardService>();
    // The reward service reads activity from this service. The 500 coins set above pay for the
    // first shop item, and the purchase writes the purchased items.
    rewards.setActivityService(&activity);
    rewards.checkForNewAchievements();
    EXPECT_EQ(run(rewards.purchaseItem(vovedi::RewardService::shopItems().first().name)),
            vovedi::RewardService::Purchase::purchased);

    auto &plan = services.get<vovedi::SafetyPlanService>();
    run(plan.addItem(
            QString::fromLatin1(vovedi::SafetyPlanItem::kWarningSigns), QStringLiteral("Not sleeping")));
    run(plan.setSingle(QString::fromLatin1(vovedi::SafetyPlanItem::kCrisisLine), QStringLiteral("Line"),
            QStringLiteral("0800 111 0111")));

    // The call log and the cross-session memory load from the preference store and save to it
    // directly. That is how "call_history" and "cross_session_topics" come to exist in the
    // profile.
    vovedi::CallLog calls;
    calls.load(store);
    calls.add({at(3, 18), 95, vovedi::CallMode::turnBased, 6});
    run(calls.save(store));
    vovedi::CrossSessionMemory memory;
    memory.load(store);
    vovedi::TextMap emotions;
    emotions.set(QStringLiteral("primary"), QStringLiteral("anxious"));
    run(memory.save(store, {QStringLiteral("work")}, emotions));

    run(services.get<vovedi::ThemeProvider>().setThemeMode(vovedi::ThemeProvider::ThemeMode::dark));
    auto &outside = services.get<vovedi::OutsideServicesSettings>();
    using Settings = vovedi::OutsideServicesSettings;
    run(outside.setAddress(Settings::Address::chat, QStringLiteral("https://models.example")));
    run(outside.setAddress(Settings::Address::voice, QStringLiteral("https://voice.example")));
    run(outside.setAddress(Settings::Address::soundServer, QStringLiteral("192.168.1.9")));
    run(outside.setVoiceId(QStringLiteral("voice-7")));
    run(outside.setSpeakReplies(false));
    // The chat key goes through the settings, so it ends up in the fake secure store rather than
    // in the preferences.
    run(outside.setKey(Settings::Secret::chat, kCanaryKey));
    auto &reminders = services.get<vovedi::ReminderService>();
    reminders.setEnabled(true);
    reminders.setTimeText(QStringLiteral("21:30"));
    reminders.setIncludeJournal(true);
    // Remembering a placement writes the "window_geometry" key that the first test expects.
    services.windowPlacement().remember(QRect(10, 20, 800, 600));

    // What an older version may have left in the preferences.
    (void)store.setString(QStringLiteral("user_pin"), kCanaryPin);
    (void)store.setString(QStringLiteral("openai_api_key"), kCanaryKey);
    // Flushes so the preferences file on disk holds every write, because the tests read it through
    // their own PreferenceStore.
    store.flush();
}

// Runs the action and returns the kind of the DataError it throws. If nothing is thrown, it
// records a test failure and returns the failed kind as a placeholder. Any other exception passes
// through to the caller.
DataError::Kind refusal(const std::function<void()> &act)
{
    try {
        act();
    } catch (const DataError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "not refused";
    return DataError::Kind::failed;
}

class DataExport : public ::testing::Test {
protected:
    // The profile is filled and exported once for the whole suite, and each test reads it without
    // changing it. Each test gets a fresh, empty folder as its target.
    static void SetUpTestSuite()
    {
        profile = new vovedi::test::TempData;
        fillProfile(profile->paths());
        exported = new QString(profile->file(QStringLiteral("export.json")));
        vovedi::data::exportData(profile->paths(), *exported);
    }
    static void TearDownTestSuite()
    {
        delete exported;
        delete profile;
    }

    // Exports into a throwaway folder and returns the bytes. They are read before the folder is
    // removed at the end of the scope.
    static QByteArray exportOf(const AppPaths &paths)
    {
        vovedi::test::TempData out;
        vovedi::data::exportData(paths, out.file(QStringLiteral("again.json")));
        return readAll(out.file(QStringLiteral("again.json")));
    }

    static inline vovedi::test::TempData *profile = nullptr;
    static inline QString *exported = nullptr;
    vovedi::test::TempData target;
};

} // namespace

TEST_F(DataExport, EveryKeyTheServicesWriteIsExportedOrASecret)
{
    // Every preference key must either have an export rule or be a secret. Secret keys must be
    // absent from the document, and every other key must be present.
    PreferenceStore store(profile->paths().preferencesFile());
    const auto document = nlohmann::ordered_json::parse(readAll(*exported).toStdString());
    ASSERT_EQ(document["format"], "vovedi-export");
    ASSERT_EQ(document["version"], 1);
    for (const QString &key : store.keys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(vovedi::data::ruleFor(key) || vovedi::data::isSecretKey(key))
                << "a store no export rule knows: list it in services/data/data_stores.cpp";
        EXPECT_EQ(document["preferences"].contains(key.toStdString()), !vovedi::data::isSecretKey(key));
    }
    // Every store is in the filled profile, or this test proves nothing for it.
    for (const char *key : {"ai_chat_history", "learning_conversation_history", "call_history",
                 "cross_session_topics", "mood_entries", "voice_memos", "meditation_history", "workouts",
                 "nutrition_entries", "sleep_entries", "rewards", "purchased_items", "activity_log_0",
                 "safety_plan", "theme_mode", "reminder_time", "window_geometry", "user_pin"})
        EXPECT_TRUE(store.contains(QLatin1String(key))) << key;
    // The three journal entries written by fillProfile come out as three rows of the journal
    // table.
    EXPECT_EQ(document["journal"]["journal_entries"]["rows"].size(), 3u);
}

TEST_F(DataExport, SecretsNeverReachTheExportInAnyForm)
{
    const QString zip = target.file(QStringLiteral("with-audio.zip"));
    // The {true} option adds the recordings and produces a zip. The JSON inside the zip must match
    // the plain export byte for byte, and neither may contain the canary text or the names of the
    // older secret keys.
    vovedi::data::exportData(profile->paths(), zip, {true});
    const vovedi::data::detail::ZipArchive archive(zip, vovedi::data::detail::ZipArchive::Mode::read);
    const QByteArray inZip = QByteArray::fromStdString(archive.read(QStringLiteral("vovedi-export.json")));
    EXPECT_EQ(inZip, readAll(*exported));
    for (const QByteArray &bytes : {readAll(*exported), inZip}) {
        EXPECT_FALSE(bytes.contains("canary")); // neither the key nor the PIN's hash
        EXPECT_FALSE(bytes.contains("user_pin"));
        EXPECT_FALSE(bytes.contains("openai_api_key"));
    }
}

TEST_F(DataExport, ARoundTripThroughAnEmptyFolderGivesTheSameDocument)
{
    // After importing into an empty folder and exporting again, the result must be byte-identical.
    // This shows that no value was lost or changed along the way.
    const auto summary = vovedi::data::importData(target.paths(), *exported, ImportMode::intoEmptyFolder);
    EXPECT_EQ(summary.journalRowsAdded, 3);
    EXPECT_EQ(exportOf(target.paths()), readAll(*exported));

    // The services read what came back.
    PreferenceStore store(target.paths().preferencesFile());
    // A freshly built MoodService must read the imported check-in. The store must also report a
    // quarantined count of zero.
    vovedi::MoodService mood(store);
    run(mood.whenLoaded());
    ASSERT_EQ(mood.entries().size(), 1);
    EXPECT_EQ(mood.entries().first().notes, QStringLiteral("better, after a walk"));
    EXPECT_EQ(store.quarantinedCount(), 0);
}

TEST_F(DataExport, TheZipCarriesTheRecordingsAndTheMemoPointsToItsNewPlace)
{
    const QString zip = target.file(QStringLiteral("with-audio.zip"));
    // One recording is exported. After import, it must hold the same bytes and have mode 0600,
    // which means read and write for its owner only.
    EXPECT_EQ(vovedi::data::exportData(profile->paths(), zip, {true}).audioFiles, 1);
    vovedi::test::TempData elsewhere;
    const auto summary = vovedi::data::importData(elsewhere.paths(), zip, ImportMode::intoEmptyFolder);
    EXPECT_EQ(summary.audioFilesAdded, 1);

    const QString moved = elsewhere.paths().recordingsDir() + QStringLiteral("/memo_1.ogg");
    EXPECT_EQ(readAll(moved), QByteArray(4096, 'o'));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(moved).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The same document but for where the recording lies.
    QByteArray expected = readAll(*exported);
    // The re-export differs from the original only in the recordings folder path, because the
    // imported memo now points to its new place.
    expected.replace(profile->paths().recordingsDir().toUtf8(), elsewhere.paths().recordingsDir().toUtf8());
    EXPECT_EQ(exportOf(elsewhere.paths()), expected);
    // The staging folder under the recordings folder must be gone after the import.
    EXPECT_FALSE(QDir(elsewhere.paths().recordingsDir() + QStringLiteral("/.import-staging")).exists());
}

TEST_F(DataExport, AFolderWithDataIsRefusedWithoutMergingAndLeftAsItWas)
{
    {
        // The store is closed at the end of the block, so the snapshot sees what it wrote. A
        // single setting is enough for the folder to count as holding data.
        PreferenceStore store(target.paths().preferencesFile());
        (void)store.setInt(QStringLiteral("theme_mode"), 1);
    }
    const auto before = snapshot(target.path());
    // An import into an empty folder is refused with folderHoldsData, and every file must be left
    // byte for byte as it was.
    EXPECT_EQ(refusal([&] {
        vovedi::data::importData(target.paths(), *exported, ImportMode::intoEmptyFolder);
    }),
            DataError::Kind::folderHoldsData);
    EXPECT_EQ(snapshot(target.path()), before);
}

TEST_F(DataExport, MergingAddsOnlyWhatIsMissingAndOverwritesNothing)
{
    // The folder has its own setting, one of the exported check-ins changed, a check-in of
    // its own, and a journal entry under an id the export also uses.
    const auto exportedDoc = nlohmann::ordered_json::parse(readAll(*exported).toStdString());
    // The export's first check-in is copied with its notes edited. The merge must keep the
    // folder's copy and not take the export's version of the same record.
    const QString sharedCheckIn
            = QString::fromStdString(exportedDoc["preferences"]["mood_entries"][0].get<std::string>());
    auto changed = nlohmann::ordered_json::parse(sharedCheckIn.toStdString());
    changed["notes"] = "mine, edited";
    vovedi::MoodEntry own;
    own.id = 999;
    own.score = 3;
    own.timestamp = at(5, 12); // newer than the export's
    {
        PreferenceStore store(target.paths().preferencesFile());
        (void)store.setInt(QStringLiteral("theme_mode"), 1);
        (void)store.setStringList(QStringLiteral("mood_entries"),
                {QString::fromStdString(own.toMap().dump()), QString::fromStdString(changed.dump())});
        // The folder's own journal entry is created before the import, so it takes id 1, the same
        // id as the export's first row.
        vovedi::DatabaseFile file(target.paths().databaseFile());
        vovedi::DatabaseService journal(file);
        run(journal.insertJournalEntry({std::nullopt, QStringLiteral("Mine"), QStringLiteral("kept"),
                at(9, 9), at(9, 9), std::nullopt, {}}));
    }

    const auto summary = vovedi::data::importData(target.paths(), *exported, ImportMode::merge);
    // Only two of the three exported rows are added, because the folder already uses id 1.
    EXPECT_EQ(summary.journalRowsAdded, 2); // id 1 is taken
    {
        PreferenceStore store(target.paths().preferencesFile());
        // The folder's theme value 1 survives, although the export carries the dark theme. Keys
        // the folder lacks, like the chat history, are added.
        EXPECT_EQ(store.getInt(QStringLiteral("theme_mode")), 1);
        EXPECT_EQ(store.getStringList(QStringLiteral("mood_entries")),
                QStringList({QString::fromStdString(own.toMap().dump()),
                        QString::fromStdString(changed.dump())}));
        EXPECT_TRUE(store.contains(QStringLiteral("ai_chat_history")));
    }

    // Merging the same file again finds nothing missing.
    const auto again = vovedi::data::importData(target.paths(), *exported, ImportMode::merge);
    // A second merge of the same file adds nothing anywhere, so merging is idempotent.
    EXPECT_EQ(again.preferencesAdded + again.recordsAdded + again.journalRowsAdded, 0);

    vovedi::DatabaseFile file(target.paths().databaseFile());
    vovedi::DatabaseService journal(file);
    const auto entries = run(journal.getJournalEntries());
    ASSERT_EQ(entries.size(), 3);
    // "Mine" (9 March) is newest and keeps id 1. The two added rows can be found by searching
    // their content, which shows they were added to the search index.
    EXPECT_EQ(entries.first().title, QStringLiteral("Mine")); // the newest, and id 1 still its own
    EXPECT_EQ(entries.first().id, 1);
    EXPECT_EQ(run(journal.searchJournalEntries(QStringLiteral("second line"))).size(), 2); // indexed
}

TEST(DataMerge, RecordsLandWhereTheirTimeBelongsWithoutMovingExistingOnes)
{
    vovedi::test::TempData target;
    // Builds a minimal check-in JSON text with the given id and timestamp, used both for the store
    // and for the document.
    const auto record = [](int id, qint64 time) {
        return QStringLiteral(R"({"id":%1,"score":5,"timestamp":%2})").arg(id).arg(time);
    };
    {
        PreferenceStore store(target.paths().preferencesFile());
        (void)store.setStringList(QStringLiteral("mood_entries"), {record(1, 500), record(2, 300)});
        (void)store.setStringList(QStringLiteral("purchased_items"), {QStringLiteral("Theme")});
    }
    // The document holds ids 3, 2, 4 and 5. Id 2 is already stored, so three check-ins plus
    // "Badge" make four added records, which is the recordsAdded checked below.
    nlohmann::ordered_json document = {{"format", "vovedi-export"}, {"version", 1},
            {"preferences",
                    {{"mood_entries",
                             {record(3, 600).toStdString(), record(2, 300).toStdString(),
                                     record(4, 400).toStdString(), record(5, 100).toStdString()}},
                            {"purchased_items", {"Theme", "Badge"}}}}};
    const QString file = target.file(QStringLiteral("in.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(document.dump()));
    out.close();

    const auto summary = vovedi::data::importData(target.paths(), file, ImportMode::merge);
    EXPECT_EQ(summary.recordsAdded, 4);
    PreferenceStore store(target.paths().preferencesFile());
    // New records are slotted in by descending timestamp: 600, 500, 400, 300, 100. The existing 1
    // and 2 keep their order relative to each other, and the duplicate 2 appears once.
    EXPECT_EQ(store.getStringList(QStringLiteral("mood_entries")),
            QStringList({record(3, 600), record(1, 500), record(4, 400), record(2, 300), record(5, 100)}));
    // "Theme" is already stored, so only "Badge" is appended after it.
    EXPECT_EQ(store.getStringList(QStringLiteral("purchased_items")),
            QStringList({QStringLiteral("Theme"), QStringLiteral("Badge")}));
}

TEST_F(DataExport, ADamagedOrNewerFileIsRefusedWithNothingWritten)
{
    const QByteArray whole = readAll(*exported);
    QByteArray newer = whole;
    // The replacements match the export's exact pretty-printed text, such as "version": 1 and the
    // six-space indent of the records. If the export's formatting changes, these cases stop
    // damaging anything.
    newer.replace("\"version\": 1", "\"version\": 2");
    QByteArray badRecord = whole;
    // Doubling the opening brace makes the first check-in's stored JSON unparseable, while the
    // file as a whole stays valid JSON.
    badRecord.replace("\"mood_entries\": [\n      \"{", "\"mood_entries\": [\n      \"{{");
    QByteArray unknownColumn = whole; // found only while writing the staged copy
    unknownColumn.replace("\"columns\": [\"id\",", "\"columns\": [\"idx\",");
    QByteArray hugeNumber = whole; // past what a double holds
    hugeNumber.replace("\"version\": 1", "\"version\": 1e999");
    QByteArray shortRow = whole;
    // Adding a column name makes every row one value shorter than the column list.
    shortRow.replace("\"columns\": [\"id\",", "\"columns\": [\"id\",\"extra\",");
    const struct {
        const char *name;
        QByteArray bytes;
        DataError::Kind kind;
        const char *message;
    } cases[] = {
            {"truncated", whole.left(whole.size() * 2 / 3), DataError::Kind::damaged, "it ends too early"},
            {"number too large", hugeNumber, DataError::Kind::damaged, "a number too large to read"},
            {"newer", newer, DataError::Kind::newerVersion,
                    "This export was made by a newer version of Vovedi (version 2)"},
            {"not an export", "{\"hello\": 1}", DataError::Kind::damaged, "is not a Vovedi export"},
            {"unreadable record", badRecord, DataError::Kind::damaged, "a record of \"mood_entries\""},
            {"row of the wrong length", shortRow, DataError::Kind::damaged, "a row of the wrong length"},
            {"unknown journal column", unknownColumn, DataError::Kind::damaged,
                    "\"idx\" this version does not know"},
            {"truncated zip", "PK\x03\x04 and then nothing", DataError::Kind::damaged,
                    "damaged or incomplete"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder. The data folder under it is never created beforehand, so
        // after a refusal it must still hold no files at all.
        vovedi::test::TempData folder;
        const QString file = folder.file(QStringLiteral("in.json"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        const AppPaths paths = AppPaths::underDirectory(folder.file(QStringLiteral("data")));
        try {
            vovedi::data::importData(paths, file, ImportMode::merge);
            ADD_FAILURE() << "imported";
        } catch (const DataError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            // Each message must name the cause and end by saying that nothing was imported.
            EXPECT_TRUE(error.message().contains(QLatin1String(c.message))) << error.what();
            EXPECT_TRUE(error.message().endsWith(QLatin1String("Nothing was imported."), Qt::CaseInsensitive)
                    || error.message().endsWith(QLatin1String("nothing was imported.")))
                    << error.what();
        }
        EXPECT_TRUE(snapshot(paths.dataDir).isEmpty()) << "nothing was written";
    }
}

TEST_F(DataExport, CsvTablesQuoteAsSpreadsheetsExpect)
{
    // Exports five CSV tables. Lines end in CRLF. Fields that contain a comma, a quote or a
    // newline are quoted, with inner quotes doubled.
    const QStringList files = vovedi::data::exportCsv(profile->paths(), target.file(QStringLiteral("csv")));
    EXPECT_EQ(files.size(), 5);
    const QByteArray journal = readAll(target.file(QStringLiteral("csv/journal.csv")));
    EXPECT_TRUE(journal.startsWith("id,title,content,createdAt,updatedAt,mood,tags\r\n"))
            << journal.toStdString();
    // Tags are joined with a comma inside one quoted field, and times are written as "yyyy-MM-dd
    // HH:mm:ss".
    EXPECT_TRUE(journal.contains("1,Day 1,\"Wrote, with a comma and \"\"quotes\"\"\nand a second line\","
                                 "2024-03-01 21:15:00,2024-03-01 22:15:00,calm,\"work,sleep\"\r\n"))
            << journal.toStdString();
    const QByteArray mood = readAll(target.file(QStringLiteral("csv/mood.csv")));
    // Empty optional fields come out as empty values, which gives the trailing ",," after the
    // time.
    EXPECT_TRUE(mood.contains(",7,\"better, after a walk\",2024-03-02 08:15:00,,\r\n")) << mood.toStdString();
    const QByteArray sleep = readAll(target.file(QStringLiteral("csv/sleep.csv")));
    EXPECT_EQ(sleep,
            QByteArray("id,bedTime,wakeTime,quality,notes\r\ns1,2024-03-02 23:15:00,2024-03-03 "
                       "07:15:00,8,\r\n"));
}

// The window's export: the store's latest write is in the file, and only a local file is written.
TEST(ExportServiceTest, ExportsTheLatestWritesToALocalFile)
{
    using namespace Qt::StringLiterals;
    using vovedi::ExportService;
    // Uses a store and service of its own, with no suite profile, and follows the export through
    // its signals.
    vovedi::test::TempData data;
    const AppPaths paths = data.paths();
    PreferenceStore store(paths.preferencesFile());
    ExportService service(paths, store);
    QSignalSpy exported(&service, &ExportService::exported);
    QSignalSpy failed(&service, &ExportService::exportFailed);

    // A non-local address is refused through exportFailed before the call returns, so the count
    // can be checked right away.
    service.exportTo(QUrl(u"https://example.com/export.json"_s), false);
    EXPECT_EQ(failed.size(), 1);

    (void)store.setString(u"theme"_s, u"dark"_s);
    const QString file = data.file(u"out.json"_s);
    service.exportTo(QUrl::fromLocalFile(file), false);
    // The export runs in the background. busy stays true until the exported signal arrives, which
    // is awaited for up to ten seconds.
    EXPECT_TRUE(service.busy());
    ASSERT_TRUE(exported.wait(10'000));
    EXPECT_FALSE(service.busy());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray document = written.readAll();
    EXPECT_TRUE(document.contains("\"vovedi-export\"")) << document.left(200).toStdString();
    // The theme written just before the export must appear in the file, which shows the store's
    // latest write was included.
    EXPECT_TRUE(document.contains("\"dark\"")) << "the last write was not flushed before the export";
}
