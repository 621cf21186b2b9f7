// Writes through the application's real services until it is killed, and checks a data
// folder after such a kill.
//
//   crash_driver write DIR FIRST
//       Opens DIR as the application does and writes one record after another (a chat
//       message, a mood check-in, a journal entry, a voice memo's record, a workout, an
//       activity that may unlock rewards), numbered from FIRST. Before each write it prints
//       "begin N KIND", and once the service reports the write saved "ack N KIND", each line
//       flushed at once. Runs until killed.
//   crash_driver verify DIR LOG
//       LOG holds every line the writers printed on DIR. Checks that each SQLite file passes
//       PRAGMA integrity_check, that the services open the folder without a damage notice or
//       a quarantined value, that every acknowledged record is there and whole, and that any
//       other record found is one that was begun and is whole. Prints one line per fault
//       ("FAIL <store> #N: <what>") and exits with 1 when there is one, or prints
//       "ok acked=A found=F" and exits with 0.

#include "app/app_services.h"
#include "app/startup.h"
#include "core/preference_store.h"
#include "core/sqlite.h"
#include "models/app_activity.h"
#include "platform/file_secure_store.h"
#include "services/activity/activity_log.h"
#include "services/activity/activity_service.h"
#include "services/chat/ai_service.h"
#include "services/health/health_service.h"
#include "services/journal/database_service.h"
#include "services/mood/mood_service.h"
#include "services/rewards/reward_service.h"
#include "services/voice/voice_service.h"

#include "fake_audio_devices.h"
#include "fake_biometric_authenticator.h"
#include "fake_permission_service.h"
#include "fake_speech.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>

#include <QCoroTask>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

using namespace vovedi;

const QStringList kKinds = {QStringLiteral("chat"), QStringLiteral("mood"), QStringLiteral("journal"),
        QStringLiteral("memo"), QStringLiteral("health"), QStringLiteral("activity")};

QString kindOf(qint64 n)
{
    return kKinds.at(static_cast<qsizetype>(n % kKinds.size()));
}

QString marker(qint64 n)
{
    return QStringLiteral("crash-%1").arg(n);
}

// The text of record n: long enough to span several pages of the file, so that a torn
// write would show as a shorter or mixed text.
QString bodyOf(qint64 n)
{
    QString text = marker(n) + QLatin1Char(' ') + kindOf(n) + QLatin1Char(':');
    while (text.size() < 1500)
        text += QStringLiteral(" calm evening walk %1").arg(n);
    return text;
}

LocalDateTime momentOf(qint64 n)
{
    return LocalDateTime::fromMillisecondsSinceEpoch(1'767'600'000'000 + n * 60'000);
}

AppServices::Foundation foundationFor(const AppPaths &paths)
{
    AppServices::Foundation foundation {paths};
    foundation.secureStore = std::make_unique<FileSecureStore>(paths.dataDir + QStringLiteral("/secure_store.json"));
    foundation.biometrics = std::make_unique<test::FakeBiometricAuthenticator>();
    foundation.permissions = std::make_unique<test::FakePermissionService>();
    foundation.speechRecognizer = std::make_unique<test::FakeSpeechRecognizer>();
    foundation.makeTextToSpeech = [] { return std::make_unique<test::FakeTextToSpeech>(); };
    foundation.makeAudioRecorder = [] { return std::unique_ptr<AudioRecorder>(); };
    foundation.makeAudioPlayer = [] { return std::unique_ptr<AudioPlayer>(); };
    foundation.speakChatReplies = false;
    return foundation;
}

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// One write through its service, resuming once the service reports it saved; false when the
// service reports a failure.
QCoro::Task<bool> writeOne(AppServices &services, qint64 n)
{
    const QString kind = kindOf(n);
    if (kind == QLatin1String("chat")) {
        auto &chat = services.get<AiService>();
        auto sending = chat.sendMessage(bodyOf(n));
        co_await std::move(sending);
        auto saving = chat.historySaved();
        co_return co_await std::move(saving);
    }
    if (kind == QLatin1String("mood")) {
        MoodEntry entry;
        entry.score = static_cast<int>(1 + n % 10);
        entry.notes = bodyOf(n);
        entry.timestamp = momentOf(n);
        entry.activity = marker(n);
        auto adding = services.get<MoodService>().addMoodEntry(entry);
        const std::optional<QString> error = co_await std::move(adding);
        co_return !error.has_value();
    }
    if (kind == QLatin1String("journal")) {
        JournalEntry entry;
        entry.title = marker(n);
        entry.content = bodyOf(n);
        entry.createdAt = entry.updatedAt = momentOf(n);
        entry.tags = {QStringLiteral("crash")};
        auto inserting = services.get<DatabaseService>().insertJournalEntry(entry);
        const qint64 id = co_await std::move(inserting);
        co_return id > 0;
    }
    if (kind == QLatin1String("memo")) {
        VoiceMemo memo;
        memo.id = QString::number(momentOf(n).millisecondsSinceEpoch());
        memo.title = marker(n);
        memo.createdAt = momentOf(n);
        memo.duration = static_cast<int>(n % 300);
        memo.notes = bodyOf(n);
        auto adding = services.get<VoiceService>().addMemo(memo);
        const std::optional<QString> error = co_await std::move(adding);
        co_return !error.has_value();
    }
    if (kind == QLatin1String("health")) {
        Workout workout;
        workout.id = marker(n);
        workout.name = marker(n);
        workout.type = QStringLiteral("walk");
        workout.duration = static_cast<int>(n % 90);
        workout.calories = static_cast<int>(n);
        workout.date = momentOf(n);
        workout.notes = bodyOf(n);
        auto &health = services.get<HealthService>();
        health.addWorkout(workout);
        auto saving = health.saved();
        co_return co_await std::move(saving);
    }
    // An activity of each counted kind in turn, so that achievements unlock along the way.
    auto &activity = services.get<ActivityService>();
    const QStringList &types = RewardService::countedTypes();
    activity.recordActivity(types.at(static_cast<qsizetype>((n / kKinds.size()) % types.size())), marker(n), bodyOf(n));
    auto logging = activity.settled();
    const bool logged = co_await std::move(logging);
    auto rewarding = services.get<RewardService>().settled();
    const bool rewarded = co_await std::move(rewarding);
    co_return logged && rewarded;
}

QCoro::Task<int> writeForever(AppServices &services, qint64 first)
{
    auto initializing = services.initialize();
    co_await std::move(initializing);
    auto &activity = services.get<ActivityService>();
    auto logLoading = activity.whenLogLoaded();
    co_await std::move(logLoading);
    services.get<RewardService>().setActivityService(&activity);
    auto moodLoading = services.get<MoodService>().whenLoaded();
    co_await std::move(moodLoading);
    for (qint64 n = first;; ++n) {
        say(QStringLiteral("begin %1 %2").arg(n).arg(kindOf(n)));
        auto writing = writeOne(services, n);
        const bool written = co_await std::move(writing);
        if (!written) {
            say(QStringLiteral("failed %1 %2").arg(n).arg(kindOf(n)));
            co_return 1;
        }
        const QString extra = kindOf(n) == QLatin1String("activity")
                ? QStringLiteral(" points=%1").arg(services.get<RewardService>().totalPoints())
                : QString();
        say(QStringLiteral("ack %1 %2").arg(n).arg(kindOf(n)) + extra);
    }
}

// What the writers' lines say: the records begun, those acknowledged, and the most points
// acknowledged.
struct WriterLog {
    QSet<qint64> begun;
    QSet<qint64> acked;
    int points = 0;
};

WriterLog readLog(const QString &path)
{
    WriterLog log;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    while (!file.atEnd()) {
        const QList<QByteArray> words = file.readLine().trimmed().split(' ');
        if (words.size() < 3)
            continue; // the last line of a killed writer may be cut short
        const qint64 n = words.at(1).toLongLong();
        if (words.at(0) == "begin")
            log.begun.insert(n);
        if (words.at(0) == "ack") {
            log.acked.insert(n);
            if (words.size() > 3 && words.at(3).startsWith("points="))
                log.points = std::max(log.points, words.at(3).mid(7).toInt());
        }
    }
    return log;
}

QString integrityOf(const QString &file)
{
    if (!QFile::exists(file))
        return QStringLiteral("ok");
    try {
        sqlite::Connection db(file);
        sqlite::Statement check(db, "PRAGMA integrity_check");
        QStringList answer;
        while (check.step())
            answer.push_back(check.columnText(0));
        return answer.join(QStringLiteral("; "));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// The number in a marker "crash-N" at the start of `text`, or -1.
qint64 markerNumber(const QString &text)
{
    if (!text.startsWith(QLatin1String("crash-")))
        return -1;
    bool ok = false;
    const qint64 n = text.mid(6).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    return ok ? n : -1;
}

class Checker {
public:
    explicit Checker(const WriterLog &log) : m_log(log) { }

    // A record of `store` found with number n; `whole` says whether it is exactly what was written.
    void found(const QString &store, qint64 n, bool whole)
    {
        if (n < 0)
            return;
        if (m_found[store].contains(n))
            fail(store, n, QStringLiteral("stored twice"));
        m_found[store].insert(n);
        if (!whole)
            fail(store, n, QStringLiteral("half-written: the stored record differs from the one written"));
        if (!m_log.begun.contains(n))
            fail(store, n, QStringLiteral("present but never written"));
    }
    void finish()
    {
        for (const qint64 n : m_log.acked) {
            const QString store = kindOf(n);
            if (!m_found.value(store).contains(n))
                fail(store, n, QStringLiteral("lost: acknowledged to the user, missing after the kill"));
        }
    }
    void fail(const QString &store, qint64 n, const QString &what)
    {
        say(QStringLiteral("FAIL %1 #%2: %3").arg(store).arg(n).arg(what));
        ++m_failures;
    }
    void failStore(const QString &store, const QString &what)
    {
        say(QStringLiteral("FAIL %1: %2").arg(store, what));
        ++m_failures;
    }
    [[nodiscard]] int failures() const { return m_failures; }
    [[nodiscard]] qsizetype foundCount() const
    {
        qsizetype count = 0;
        for (const auto &set : m_found)
            count += set.size();
        return count;
    }

private:
    const WriterLog &m_log;
    QMap<QString, QSet<qint64>> m_found;
    int m_failures = 0;
};

QCoro::Task<int> verify(AppServices &services, WriterLog log, QStringList integrityFaults)
{
    Checker checker(log);
    for (const QString &fault : integrityFaults)
        checker.failStore(QStringLiteral("sqlite"), fault);
    auto initializing = services.initialize();
    co_await std::move(initializing);
    for (const QString &notice : services.store().takeDamageNotices())
        checker.failStore(QStringLiteral("preferences"), QStringLiteral("damage notice after a kill: ") + notice);
    if (services.store().quarantinedCount() != 0)
        checker.failStore(QStringLiteral("preferences"),
                QStringLiteral("%1 values quarantined").arg(services.store().quarantinedCount()));

    for (const ChatMessage &message : services.get<AiService>().messages()) {
        if (message.isUser)
            checker.found(QStringLiteral("chat"), markerNumber(message.text),
                    message.text == bodyOf(markerNumber(message.text)));
    }
    auto &mood = services.get<MoodService>();
    auto moodLoading = mood.whenLoaded();
    co_await std::move(moodLoading);
    for (const MoodEntry &entry : mood.entries()) {
        const qint64 n = markerNumber(entry.activity.value_or(QString()));
        checker.found(QStringLiteral("mood"), n,
                entry.notes == bodyOf(n) && entry.score == 1 + n % 10 && entry.timestamp == momentOf(n));
    }
    try {
        auto reading = services.get<DatabaseService>().getJournalEntries();
        const QList<JournalEntry> entries = co_await std::move(reading);
        for (const JournalEntry &entry : entries) {
            const qint64 n = markerNumber(entry.title);
            checker.found(QStringLiteral("journal"), n, entry.content == bodyOf(n) && entry.createdAt == momentOf(n));
        }
    } catch (const std::exception &error) {
        checker.failStore(QStringLiteral("journal"), QStringLiteral("cannot be read: ") + QString::fromUtf8(error.what()));
    }
    for (const VoiceMemo &memo : services.get<VoiceService>().memos()) {
        const qint64 n = markerNumber(memo.title);
        checker.found(QStringLiteral("memo"), n, memo.notes == bodyOf(n) && memo.createdAt == momentOf(n));
    }
    for (const Workout &workout : services.get<HealthService>().workouts()) {
        const qint64 n = markerNumber(workout.name);
        checker.found(QStringLiteral("health"), n, workout.notes == bodyOf(n) && workout.calories == n);
    }
    // The activity log has no reader of single records: its segments are read from the store.
    auto &activity = services.get<ActivityService>();
    auto logLoading = activity.whenLogLoaded();
    co_await std::move(logLoading);
    for (int segment = 0;; ++segment) {
        const auto texts = services.store().getStringList(ActivityLog::segmentKey(segment));
        if (!texts)
            break;
        for (const QString &text : *texts) {
            try {
                const AppActivity record = AppActivity::fromMap(nlohmann::ordered_json::parse(text.toStdString()));
                const qint64 n = markerNumber(record.title);
                checker.found(QStringLiteral("activity"), n, record.description == bodyOf(n));
            } catch (const std::exception &error) {
                checker.failStore(QStringLiteral("activity"), QStringLiteral("unreadable record: ") + QString::fromUtf8(error.what()));
            }
        }
    }
    auto &rewards = services.get<RewardService>();
    rewards.setActivityService(&activity);
    int unlockedPoints = 0;
    for (const Reward &reward : rewards.rewards())
        unlockedPoints += reward.isUnlocked ? reward.points : 0;
    if (unlockedPoints < log.points)
        checker.failStore(QStringLiteral("rewards"),
                QStringLiteral("lost unlocks: %1 points acknowledged, %2 unlocked after the kill").arg(log.points).arg(unlockedPoints));
    checker.finish();
    if (checker.failures() == 0)
        say(QStringLiteral("ok acked=%1 found=%2").arg(log.acked.size()).arg(checker.foundCount()));
    co_return checker.failures() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vovedi.*.debug=false\nvovedi.*.info=false"));
    const QStringList args = app.arguments();
    if (args.size() != 4 || (args.at(1) != QLatin1String("write") && args.at(1) != QLatin1String("verify"))) {
        std::fprintf(stderr, "usage: crash_driver write DIR FIRST | verify DIR LOG\n");
        return 2;
    }
    const AppPaths paths = AppPaths::underDirectory(args.at(2));
    QStringList integrityFaults;
    if (args.at(1) == QLatin1String("verify")) {
        // Before anything opens them, as the kill left them.
        for (const QString &file : {paths.preferencesFile(), paths.databaseFile()}) {
            const QString answer = integrityOf(file);
            if (answer != QLatin1String("ok"))
                integrityFaults.push_back(QStringLiteral("integrity_check of %1: %2").arg(file, answer));
        }
    }
    const auto lock = claimDataFolder(paths);
    if (!lock)
        return 3;
    AppServices services(foundationFor(paths));
    if (args.at(1) == QLatin1String("write"))
        return QCoro::waitFor(writeForever(services, args.at(3).toLongLong()));
    return QCoro::waitFor(verify(services, readLog(args.at(3)), integrityFaults));
}
