#pragma once

// A data folder run through the application's real services: built on fakes of the devices
// only (clock, keychain-free secure store file, speech), so that every store is the real one.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "platform/file_secure_store.h"
#include "services/activity/activity_service.h"
#include "services/chat/ai_service.h"
#include "services/health/health_service.h"
#include "services/journal/database_service.h"
#include "services/meditation/meditation_service.h"
#include "services/mood/mood_service.h"
#include "services/rewards/reward_service.h"
#include "services/voice/voice_service.h"

#include "coro.h"
#include "fake_biometric_authenticator.h"
#include "fake_permission_service.h"
#include "fake_speech.h"

#include <QCoreApplication>
#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vovedi::test {

// The secure store's own file in the data folder (its keys are meant to be there).
inline QString secureStoreFile(const AppPaths &paths)
{
    return paths.dataDir + QStringLiteral("/secure_store.json");
}

inline AppServices::Foundation foundationFor(const AppPaths &paths)
{
    AppServices::Foundation foundation {paths};
    foundation.clock = std::make_unique<ManualClock>();
    foundation.random = std::make_unique<SeededRandom>(7);
    foundation.secureStore = std::make_unique<FileSecureStore>(secureStoreFile(paths));
    foundation.biometrics = std::make_unique<FakeBiometricAuthenticator>();
    foundation.permissions = std::make_unique<FakePermissionService>();
    foundation.pinHashLimits = PinHasher::Limits::minimalForTestsOnly();
    foundation.speechRecognizer = std::make_unique<FakeSpeechRecognizer>();
    foundation.makeTextToSpeech = [] { return std::make_unique<FakeTextToSpeech>(); };
    foundation.makeAudioRecorder = [] { return std::unique_ptr<AudioRecorder>(); };
    foundation.makeAudioPlayer = [] { return std::unique_ptr<AudioPlayer>(); };
    foundation.speakChatReplies = false;
    return foundation;
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Delivers what the stores' threads have queued for this thread (completions, notices).
inline void settle(AppServices &services)
{
    for (int i = 0; i < 3; ++i) {
        services.store().flush();
        QCoreApplication::processEvents();
    }
}

// Opens every service that keeps data, as the window does on its tabs, and waits for their
// loads. What the journal throws is returned as text.
inline QString openEverything(AppServices &services)
{
    QString journalError;
    run(services.initialize());
    run(services.get<MoodService>().whenLoaded());
    auto &activity = services.get<ActivityService>();
    run(activity.whenLogLoaded());
    services.get<RewardService>().setActivityService(&activity);
    (void)services.get<VoiceService>();
    (void)services.get<HealthService>();
    (void)services.get<MeditationService>();
    (void)services.get<AiService>();
    try {
        (void)run(services.get<DatabaseService>().getJournalEntries());
    } catch (const std::exception &error) {
        journalError = QString::fromUtf8(error.what());
    }
    settle(services);
    return journalError;
}

// While it lives, this thread (and every thread it starts) is held to the file modes as an
// ordinary user is, even when the tests run as root: the powers to read, write and change
// the modes of any file are left out of the effective set (they stay permitted, and come back
// at the end).
class WithoutRootPowers {
public:
    WithoutRootPowers()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutRootPowers()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutRootPowers(const WithoutRootPowers &) = delete;
    WithoutRootPowers &operator=(const WithoutRootPowers &) = delete;

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_active = false;
};

} // namespace vovedi::test
