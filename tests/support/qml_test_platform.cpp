/*
 * Backs the QML TestPlatform singleton with a manual clock, fakes of the platform layers and
 * direct access to the services and the journal's SQLite table. makeFoundation builds the fakes,
 * keeps raw pointers to them and hands ownership to the foundation. attach then records the
 * services built from that foundation and hangs this object on the engine, where the singleton
 * factory looks it up. The order is fixed: makeFoundation, then building the services, then
 * attach, then the invokable helpers, most of which dereference m_clock, m_services or a fake
 * pointer that is null until those steps have run.
 */
#include "qml_test_platform.h"

#include "fake_notifier.h"

#include "services/access/auth_service.h"
#include "services/activity/activity_service.h"
#include "services/chat/pi_service.h"
#include "services/mood/mood_service.h"
#include "services/health/health_service.h"
#include "services/journal/database_file.h"
#include "services/voice/voice_service.h"

#include "fake_speech.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QJSEngine>
#include <QQmlEngine>
#include <QTcpServer>
#include <QtQml/qqml.h>

namespace vovedi::test {
namespace {

// Name of the dynamic property on the QQmlEngine that carries this object; attach() writes it and
// the singleton factory reads it back, so each engine finds its own platform.
constexpr auto kPlatformProperty = "_vovediTestPlatform";

} // namespace

QmlTestPlatform::QmlTestPlatform() = default;

QmlTestPlatform::~QmlTestPlatform() = default;

void QmlTestPlatform::registerQmlType()
{
    // The factory runs the first time a QML file in an engine uses TestPlatform. It aborts when
    // attach() was never called for that engine, and marks the object as owned by C++ so that the
    // JavaScript garbage collector never deletes it.
    qmlRegisterSingletonType<QmlTestPlatform>(
            "VovediTest", 1, 0, "TestPlatform", [](QQmlEngine *, QJSEngine *engine) -> QObject * {
                auto *platform = engine->property(kPlatformProperty).value<QmlTestPlatform *>();
                if (!platform)
                    qFatal("No test platform attached to this QML engine");
                QJSEngine::setObjectOwnership(platform, QJSEngine::CppOwnership);
                return platform;
            });
}

AppServices::Foundation QmlTestPlatform::makeFoundation(AppPaths paths)
{
    AppServices::Foundation foundation {std::move(paths)};
    // Each raw pointer is taken before its unique_ptr moves into the foundation, so the pointers
    // stay usable only while whatever ends up owning the foundation keeps these fakes alive.
    auto clock = std::make_unique<ManualClock>();
    auto biometrics = std::make_unique<FakeBiometricAuthenticator>();
    auto permissions = std::make_unique<FakePermissionService>();
    auto secureStore = std::make_unique<FakeSecureStore>();
    m_clock = clock.get();
    m_biometrics = biometrics.get();
    m_permissions = permissions.get();
    m_secureStore = secureStore.get();
    foundation.clock = std::move(clock);
    foundation.biometrics = std::move(biometrics);
    foundation.permissions = std::move(permissions);
    foundation.secureStore = std::move(secureStore);
    // The cheapest hashing limits keep setPin and PIN checks from costing real hashing time in
    // every QML test.
    foundation.pinHashLimits = PinHasher::Limits::minimalForTestsOnly();
    // Screens that reach the voice call hear and speak nothing real.
    foundation.speechRecognizer = std::make_unique<FakeSpeechRecognizer>();
    foundation.makeTextToSpeech = [] { return std::make_unique<FakeTextToSpeech>(); };
    foundation.makeNotifier = [] { return std::make_unique<FakeNotifier>(); };
    // Voice memos record and play nothing real.
    foundation.makeAudioRecorder = [this] {
        // A recorder or player may be made more than once; the QPointer members follow the latest
        // one and turn null when it is destroyed, which is why lastRecordingPath and
        // finishPlayback check them. The recorder shares the manual clock, so its timing moves
        // only with advance().
        auto recorder = std::make_unique<FakeAudioRecorder>(*m_clock);
        m_recorder = recorder.get();
        return recorder;
    };
    foundation.makeAudioPlayer = [this] {
        auto player = std::make_unique<FakeAudioPlayer>();
        m_player = player.get();
        return player;
    };
    return foundation;
}

void QmlTestPlatform::attach(AppServices &services, QQmlEngine &engine)
{
    m_services = &services;
    // The QVariant holds this object's pointer, not a copy, so the singleton the factory returns
    // is this same object.
    engine.setProperty(kPlatformProperty, QVariant::fromValue(this));
}

void QmlTestPlatform::seedSecureStore(const QString &key, const QString &value)
{
    m_secureStore->values.insert(key, value);
}

void QmlTestPlatform::advance(int milliseconds)
{
    m_clock->advance(std::chrono::milliseconds(milliseconds));
}

void QmlTestPlatform::setMicrophonePermission(const QString &name)
{
    // Picks the status whose string form ends with a dot followed by `name`, so the match is
    // case-sensitive and must cover the whole last part. A name that matches none of the five
    // leaves the fake's microphone status as it was.
    for (PermissionStatus status : {PermissionStatus::denied, PermissionStatus::granted, PermissionStatus::restricted,
                 PermissionStatus::limited, PermissionStatus::permanentlyDenied})
        if (toString(status).endsWith(QLatin1Char('.') + name))
            m_permissions->microphone = status;
}

void QmlTestPlatform::addVoiceMemo(const QString &title, double ageMs, const QString &filePath)
{
    // The memo's age is measured back from the manual clock, and its id is the creation time in
    // milliseconds since the epoch.
    const LocalDateTime createdAt = m_clock->now() - std::chrono::milliseconds(qint64(ageMs));
    VoiceMemo memo {QString::number(createdAt.millisecondsSinceEpoch()), title, filePath, createdAt, 5, std::nullopt};
    (void)m_services->get<VoiceService>().addMemo(std::move(memo));
    // Flushing here lets the memo's store write finish before the test goes on.
    settleStore();
}

void QmlTestPlatform::clearVoiceMemos()
{
    VoiceService &voice = m_services->get<VoiceService>();
    // The loop ends only once memos() stops listing the memo just deleted, so each deleteMemo has
    // to take effect in that list at once.
    while (!voice.memos().isEmpty())
        (void)voice.deleteMemo(voice.memos().first().id);
    settleStore();
}

QString QmlTestPlatform::lastRecordingPath() const
{
    return m_recorder ? m_recorder->path : QString();
}

bool QmlTestPlatform::fileExists(const QString &path) const
{
    return QFileInfo::exists(path);
}

void QmlTestPlatform::finishPlayback()
{
    if (m_player)
        m_player->finish();
}

void QmlTestPlatform::holdSoundServer()
{
    // Connections wait in the listening socket's backlog, never taken; closing it resets them.
    m_silentSoundServer = std::make_unique<QTcpServer>();
    // Listening on port 0 gets a free port. With accepting paused, clients connect into the
    // backlog and wait there with no answer.
    m_silentSoundServer->listen(QHostAddress::LocalHost);
    m_silentSoundServer->pauseAccepting();
    // Pointing the service's host and port preferences at this silent server makes its requests
    // hang until releaseSoundServer.
    m_services->store().setString(QLatin1String(PiService::kPiServerHostKey), QStringLiteral("127.0.0.1"));
    m_services->store().setInt(QLatin1String(PiService::kPiServerPortKey), m_silentSoundServer->serverPort());
}

void QmlTestPlatform::releaseSoundServer()
{
    // Destroying the server closes the listening socket first, so every connection still waiting
    // fails before the preferences are removed.
    m_silentSoundServer.reset();
    m_services->store().remove(QLatin1String(PiService::kPiServerHostKey));
    m_services->store().remove(QLatin1String(PiService::kPiServerPortKey));
}

void QmlTestPlatform::settleStore()
{
    m_services->store().flush();
}

void QmlTestPlatform::setPin(const QString &pin)
{
    m_services->get<AuthService>().setPin(pin);
}

void QmlTestPlatform::resetHealth()
{
    auto &health = m_services->get<HealthService>();
    // Each of the three lists is emptied by deleting its first element until none is left; like
    // clearVoiceMemos, this needs each delete to show in the list at once.
    while (!health.workouts().isEmpty())
        health.deleteWorkout(health.workouts().first().id);
    while (!health.nutritionEntries().isEmpty())
        health.deleteNutritionEntry(health.nutritionEntries().first().id);
    while (!health.sleepEntries().isEmpty())
        health.deleteSleepEntry(health.sleepEntries().first().id);
}

void QmlTestPlatform::enableBiometric()
{
    m_services->get<AuthService>().enableBiometric();
}

void QmlTestPlatform::refreshBiometrics()
{
    m_services->get<AuthService>().refreshBiometricAvailability();
}

} // namespace vovedi::test

namespace vovedi::test {
namespace {

// QCoro::waitFor copies what it waits for; a database job is awaited where it stands.
template<typename T> QCoro::Task<T> finished(DatabaseJob<T> job)
{
    // The result is moved out of the job and becomes the value of the task.
    co_return co_await std::move(job);
}

int denyJournalReads(void *, int action, const char *table, const char *, const char *, const char *)
{
    // This SQLite authorizer refuses every column read of journal_entries and allows all other
    // actions. A refused read makes the preparation of that statement fail with an authorization
    // error.
    return action == SQLITE_READ && table && std::string_view(table) == "journal_entries" ? SQLITE_DENY
                                                                                           : SQLITE_OK;
}

} // namespace

void QmlTestPlatform::resetJournal()
{
    QCoro::waitFor(finished(m_services->database().submit([](sqlite::Connection &db) {
        // Removes the read fault first so that the DELETE below can run. The triggers are dropped
        // before the DELETE because the delete trigger would otherwise abort it. IF EXISTS lets
        // this run when no faults were ever set.
        sqlite3_set_authorizer(db.handle(), nullptr, nullptr);
        for (const char *trigger : {"insert", "update", "delete"})
            db.execute(std::string("DROP TRIGGER IF EXISTS temp.fail_journal_") + trigger);
        db.execute("DELETE FROM journal_entries");
        return true;
    })));
}

void QmlTestPlatform::failJournalWrites(const QString &reason)
{
    // Doubling each single quote keeps the reason a valid SQL string literal inside RAISE; for
    // example, can't save becomes 'can''t save'.
    const std::string message = QString(reason).replace(QLatin1Char('\''), QStringLiteral("''")).toStdString();
    QCoro::waitFor(finished(m_services->database().submit([message](sqlite::Connection &db) {
        // Temporary triggers belong only to the service's connection. Each one aborts its insert,
        // update or delete on main.journal_entries before the change happens, with the reason as
        // the error message.
        for (const char *trigger : {"insert", "update", "delete"})
            db.execute(std::string("CREATE TEMP TRIGGER fail_journal_") + trigger + " BEFORE " + trigger
                    + " ON main.journal_entries BEGIN SELECT RAISE(ABORT, '" + message + "'); END");
        return true;
    })));
}

void QmlTestPlatform::failJournalReads()
{
    QCoro::waitFor(finished(m_services->database().submit([](sqlite::Connection &db) {
        // The authorizer is set on the service's own connection, so after this call
        // journalEntryTitles and journalEntryCount are refused as well, until resetJournal removes
        // it.
        sqlite3_set_authorizer(db.handle(), denyJournalReads, nullptr);
        return true;
    })));
}

int QmlTestPlatform::journalEntryCount()
{
    // Counts by reading every title, which makes this a full query of the table and not a cached
    // value.
    return static_cast<int>(journalEntryTitles().size());
}

QStringList QmlTestPlatform::journalEntryTitles()
{
    return QCoro::waitFor(finished(m_services->database().submit([](sqlite::Connection &db) {
        // Reads the table straight through the connection, ordered by id, so nothing the mood or
        // journal service caches is involved.
        sqlite::Statement rows(db, "SELECT title FROM journal_entries ORDER BY id");
        QStringList titles;
        while (rows.step())
            titles.push_back(rows.columnText(0));
        return titles;
    })));
}

} // namespace vovedi::test

namespace vovedi::test {

void QmlTestPlatform::resetMood()
{
    auto &mood = m_services->get<MoodService>();
    while (!mood.entries().isEmpty()) {
        const MoodEntry newest = mood.entries().front();
        // An entry without an id cannot be deleted, so the loop stops there, and it and every
        // entry after it are left in place. Each delete is awaited to the end before the list is
        // checked again.
        if (!newest.id)
            break;
        (void)QCoro::waitFor(mood.deleteMoodEntry(*newest.id));
    }
}

QStringList QmlTestPlatform::storedMoodEntries()
{
    // An absent mood key reads as an empty list.
    return m_services->store().getStringList(QString::fromLatin1(MoodService::kStoreKey)).value_or(QStringList());
}

QStringList QmlTestPlatform::activityDescriptions()
{
    QStringList descriptions;
    for (const AppActivity &activity : m_services->get<ActivityService>().activities())
        descriptions.push_back(activity.description);
    return descriptions;
}

} // namespace vovedi::test
