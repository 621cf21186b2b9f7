#pragma once

// What a Qt Quick test file runs on: a manual clock, fakes of the platform layers and the
// cheapest PIN hashing, with a QML singleton (import VovediTest; TestPlatform) that lets the
// test script the fakes and move time.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "fake_audio_devices.h"
#include "fake_biometric_authenticator.h"
#include "fake_permission_service.h"
#include "fake_secure_store.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;
class QTcpServer;

namespace vovedi::test {

class QmlTestPlatform : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *biometrics READ biometrics CONSTANT)
    Q_PROPERTY(QObject *permissions READ permissions CONSTANT)
    Q_PROPERTY(QObject *secureStore READ secureStore CONSTANT)
public:
    // Registers the TestPlatform singleton; once per process.
    static void registerQmlType();

    QmlTestPlatform();
    ~QmlTestPlatform() override;

    // The foundation for one engine's services; the fakes stay reachable through this object.
    [[nodiscard]] AppServices::Foundation makeFoundation(AppPaths paths);
    // Makes this the TestPlatform of the engine, over the services built on makeFoundation().
    void attach(AppServices &services, QQmlEngine &engine);

    [[nodiscard]] QObject *biometrics() const { return m_biometrics; }
    [[nodiscard]] QObject *permissions() const { return m_permissions; }
    [[nodiscard]] QObject *secureStore() const { return m_secureStore; }

    // Puts a value into the secure store directly, as an earlier run would have left it.
    Q_INVOKABLE void seedSecureStore(const QString &key, const QString &value);
    // Moves the manual clock forward, firing the timers that fall due.
    Q_INVOKABLE void advance(int milliseconds);
    // Stores a PIN through the access service (as setup does), without unlocking.
    Q_INVOKABLE void setPin(const QString &pin);
    // Switches biometric unlock on through the access service.
    Q_INVOKABLE void enableBiometric();
    // Probes the biometrics again (after a test changed what the fake reports).
    Q_INVOKABLE void refreshBiometrics();
    // Empties the journal's table behind the database service's back and ends every fault
    // set by the two below.
    Q_INVOKABLE void resetJournal();
    // Every later insert, update and delete of a journal entry fails with `reason`.
    Q_INVOKABLE void failJournalWrites(const QString &reason);
    // Every later read of the journal fails, as SQLite refuses an unauthorised read.
    Q_INVOKABLE void failJournalReads();
    // What the journal's table holds, read around the database service.
    Q_INVOKABLE int journalEntryCount();
    Q_INVOKABLE QStringList journalEntryTitles();
    // Removes every mood check-in through the mood service.
    Q_INVOKABLE void resetMood();
    // What the store holds under the mood key, newest first.
    Q_INVOKABLE QStringList storedMoodEntries();
    // The activity feed's descriptions, newest first.
    Q_INVOKABLE QStringList activityDescriptions();
    // The microphone permission the fake reports: "granted", "denied", "permanentlyDenied"...
    Q_INVOKABLE void setMicrophonePermission(const QString &name);
    // A memo saved `ageMs` ago by an earlier run, its recording at `filePath`.
    Q_INVOKABLE void addVoiceMemo(const QString &title, double ageMs, const QString &filePath);
    // Deletes every voice memo record.
    Q_INVOKABLE void clearVoiceMemos();
    // The latest voice recording's file ("" before the first), and whether it is still there.
    Q_INVOKABLE QString lastRecordingPath() const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    // The memo player reaches the end of what it plays.
    Q_INVOKABLE void finishPlayback();
    // Lets the preference store's writes finish and their waiters resume.
    Q_INVOKABLE void settleStore();
    // Deletes every workout, meal and night through the health service.
    Q_INVOKABLE void resetHealth();
    // The sound server takes requests and answers none until released; then every request
    // held fails at once, as a server that went away.
    Q_INVOKABLE void holdSoundServer();
    Q_INVOKABLE void releaseSoundServer();

private:
    AppServices *m_services = nullptr;
    ManualClock *m_clock = nullptr;
    FakeBiometricAuthenticator *m_biometrics = nullptr;
    FakePermissionService *m_permissions = nullptr;
    FakeSecureStore *m_secureStore = nullptr;
    QPointer<FakeAudioRecorder> m_recorder;
    QPointer<FakeAudioPlayer> m_player;
    std::unique_ptr<QTcpServer> m_silentSoundServer;
};

} // namespace vovedi::test
