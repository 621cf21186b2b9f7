/*
 * Builds the application's object graph from a Foundation. It takes over the foundation's platform
 * pieces, opens the preference store and the journal's database file, and registers a factory for
 * each long-lived service; the registry builds each one from its factory. The offline engine, its
 * learning service, the HTTP client and the window placement stay outside the registry and are
 * made on their first accessor call, which the factories also use. initialize runs the guarded
 * start-up of the database and the access service. attachTo and of hand the instance to QML as a
 * raw pointer kept in a property of the engine.
 */
#include "app/app_services.h"

#include "app/startup.h"
#include "app/window_placement.h"
#include "core/logging.h"
#include "platform/desktop_text_to_speech.h"
#include "platform/http_client.h"
#include "platform/media_audio_player.h"
#include "platform/opus_file_recorder.h"
#include "platform/pocketsphinx_recognizer.h"
#include "services/activity/activity_service.h"
#include "services/chat/ai_service.h"
#include "services/data/export_service.h"
#include "services/access/auth_service.h"
#include "services/backup/backup_service.h"
#include "services/call/call_service.h"
#include "services/companion/learning_ai_service.h"
#include "services/companion/local_ai_service.h"
#include "services/health/health_service.h"
#include "services/reminders/reminder_service.h"
#include "services/chat/pi_service.h"
#include "services/journal/database_service.h"
#include "services/mood/mood_service.h"
#include "services/meditation/meditation_service.h"
#include "services/voice/voice_service.h"
#include "screens/voice/memo_devices.h"
#include "services/rewards/reward_service.h"
#include "services/care/safety_plan_service.h"
#include "services/settings/outside_services_settings.h"
#include "theme/theme_provider.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace vovedi {

// These four plain makers are the Foundation's defaults, and each call returns a new instance.
std::unique_ptr<SpeechRecognizer> makeDesktopSpeechRecognizer()
{
    return std::make_unique<PocketSphinxRecognizer>();
}

std::unique_ptr<TextToSpeech> makeDesktopTextToSpeech()
{
    return std::make_unique<DesktopTextToSpeech>();
}

std::unique_ptr<AudioRecorder> makeDesktopAudioRecorder()
{
    return std::make_unique<OpusFileRecorder>();
}

std::unique_ptr<AudioPlayer> makeDesktopAudioPlayer()
{
    return std::make_unique<MediaAudioPlayer>();
}

namespace {

// Name of the engine property where attachTo stores this object and of reads it back.
constexpr auto kServicesProperty = "_vovediAppServices";

} // namespace

// Members are initialised in their header order, not in this list's order. The chat's player maker
// is copied before the memo devices move the same maker away, because m_makeChatAudioPlayer is
// declared before m_memoDevices. With speakChatReplies false it stays empty.
AppServices::AppServices(Foundation foundation)
    : m_paths(std::move(foundation.paths)),
      m_clock(std::move(foundation.clock)),
      m_random(std::move(foundation.random)),
      m_secureStore(std::move(foundation.secureStore)),
      m_biometrics(std::move(foundation.biometrics)),
      m_permissions(std::move(foundation.permissions)),
      m_pinHashLimits(foundation.pinHashLimits),
      m_screenClock(std::make_unique<ScreenClock>(*m_clock)),
      m_makeChatAudioPlayer(foundation.speakChatReplies ? foundation.makeAudioPlayer : nullptr),
      m_memoDevices(std::make_unique<MemoDevices>(*m_permissions, m_paths.recordingsDir(),
              std::move(foundation.makeAudioRecorder), std::move(foundation.makeAudioPlayer))),
      m_speechRecognizer(std::move(foundation.speechRecognizer)),
      m_makeTextToSpeech(std::move(foundation.makeTextToSpeech)),
      m_makeNotifier(std::move(foundation.makeNotifier))
{
    // A failure here is only logged, and the store and database are still opened under the same
    // paths.
    if (!m_paths.ensureExist())
        qCWarning(lcApp).noquote() << QStringLiteral("Could not create the data directories under ")
                        + m_paths.dataDir;
    m_store = std::make_unique<PreferenceStore>(m_paths.preferencesFile());
    // The handler keeps the store's raw pointer. m_store is declared before m_database, so the
    // store is destroyed after the database and the pointer stays valid for the handler's whole
    // life.
    m_database = std::make_unique<DatabaseFile>(m_paths.databaseFile());
    // The journal's damage reaches the user through the same notices as the preferences'.
    m_database->setNoticeHandler([store = m_store.get()](const QString &notice) { store->addNotice(notice); });
    // This only records factories; no service is built yet.
    registerServices();
}

// The registry, declared last, disposes the services first; the store then finishes every
// write they started before it closes the file.
AppServices::~AppServices() = default;

LocalAiService &AppServices::localAi()
{
    // The learning service is made first because the engine takes a reference to it. The header
    // declares the engine after it, so the engine is destroyed first.
    if (!m_localAi) {
        m_learningAi = std::make_unique<LearningAiService>(*m_store, *m_clock);
        m_localAi = std::make_unique<LocalAiService>(*m_learningAi, *m_clock, *m_random);
    }
    return *m_localAi;
}

LearningAiService &AppServices::learningAi()
{
    (void)localAi(); // builds the learning service with the engine
    // Always non-null here, since localAi() has just built it if needed.
    return *m_learningAi;
}

HttpClient &AppServices::http()
{
    // The one client for the PiService and AiService factories, made on whichever first needs it.
    if (!m_http)
        m_http = std::make_unique<HttpClient>();
    return *m_http;
}

WindowPlacement &AppServices::windowPlacement()
{
    if (!m_windowPlacement)
        m_windowPlacement = std::make_unique<WindowPlacement>(*m_store);
    return *m_windowPlacement;
}

// The factories capture this and call the lazy accessors, so the order of first lookups decides
// when the engine and the HTTP client come into being.
void AppServices::registerServices()
{
    // In this order; each is built on its first lookup.
    m_registry.add<ThemeProvider>([this] { return std::make_unique<ThemeProvider>(*m_store); });
    m_registry.add<AuthService>([this] {
        return std::make_unique<AuthService>(
                *m_secureStore, *m_biometrics, *m_permissions, PinHasher(m_pinHashLimits));
    });
    m_registry.add<DatabaseService>([this] { return std::make_unique<DatabaseService>(*m_database); });
    m_registry.add<MeditationService>([this] { return std::make_unique<MeditationService>(*m_store, *m_clock); });
    m_registry.add<ActivityService>([this] { return std::make_unique<ActivityService>(*m_store, *m_clock); });
    m_registry.add<MoodService>([this] { return std::make_unique<MoodService>(*m_store); });
    m_registry.add<RewardService>([this] { return std::make_unique<RewardService>(*m_store, *m_clock); });
    m_registry.add<PiService>([this] { return std::make_unique<PiService>(*m_store, http()); });
    // Looking up PiService inside this factory means the first AiService lookup also builds
    // PiService if it does not exist yet.
    m_registry.add<AiService>([this] {
        AiService::Dependencies dependencies {
                *m_store, *m_secureStore, localAi(), m_registry.get<PiService>(), *m_clock, http()};
        // Empty when speakChatReplies was false, so dependencies.speech keeps its default and the
        // chat stays silent.
        if (m_makeChatAudioPlayer)
            dependencies.speech = SpeechOutput::Devices {m_paths.tempDir, m_makeTextToSpeech, m_makeChatAudioPlayer};
        return std::make_unique<AiService>(std::move(dependencies));
    });
    m_registry.add<VoiceService>([this] { return std::make_unique<VoiceService>(*m_store); });
    // The settings screen's addresses and keys of the outside services; a new chat key is
    // read by the chat at once.
    m_registry.add<OutsideServicesSettings>([this] {
        auto settings = std::make_unique<OutsideServicesSettings>(*m_store, *m_secureStore);
        // The connection's context is the settings object itself, so it ends with it. The key is
        // reloaded only in a chat that already exists; a key change never builds the chat just to
        // reload it.
        QObject::connect(settings.get(), &OutsideServicesSettings::chatKeyChanged, settings.get(), [this] {
            if (m_registry.isCreated<AiService>())
                m_registry.get<AiService>().loadApiKey();
        });
        return settings;
    });
    m_registry.add<HealthService>([this] { return std::make_unique<HealthService>(*m_store); });
    m_registry.add<ReminderService>([this] {
        // Made on the first ReminderService build. m_notifier is declared before the registry, so
        // it outlives the service holding a reference to it.
        m_notifier = m_makeNotifier();
        return std::make_unique<ReminderService>(*m_store, *m_clock, *m_notifier);
    });
    // 12th and last: the voice call.
    m_registry.add<CallService>([this] {
        // Each call service gets a new text-to-speech from the maker but shares the one
        // recogniser, which m_speechRecognizer keeps alive until after the registry disposes the
        // call.
        auto call = std::make_unique<CallService>(CallService::Dependencies {
                *m_store, *m_clock, *m_random, *m_speechRecognizer, m_makeTextToSpeech(), localAi()});
        // The voice tab learns of the call here, so that it never builds it itself.
        m_memoDevices->setCall(call.get());
        return call;
    });
    // Beyond the twelve: the user's safety plan, reached from the help sheet.
    m_registry.add<SafetyPlanService>([this] { return std::make_unique<SafetyPlanService>(*m_store); });
    // The snapshots of the data folder, taken daily and listed (and restored) in Settings.
    m_registry.add<BackupService>([this] { return std::make_unique<BackupService>(m_paths, *m_clock); });
    // The export of every store, from Settings.
    m_registry.add<ExportService>([this] { return std::make_unique<ExportService>(m_paths, *m_store); });
}

QCoro::Task<void> AppServices::initialize()
{
    // Built before the co_await: g++ 12 cannot keep a braced list alive across it.
    std::vector<StartupStep> steps;
    // Both steps capture this, so these services must outlive the returned task.
    steps.emplace_back([this] { return DatabaseService::initialize(*m_database); });
    steps.emplace_back([this] { return AuthService::initialize(*m_biometrics); });
    co_await runGuardedStartup(std::move(steps));
}

void AppServices::attachTo(QQmlEngine &engine)
{
    // The engine does not own the pointer; these services must outlive every QML use of the
    // engine.
    engine.setProperty(kServicesProperty, QVariant::fromValue(static_cast<void *>(this)));
}

AppServices &AppServices::of(QJSEngine *engine)
{
    // A missing property reads back as null, so an engine that reaches the singletons without
    // attachTo ends the process through qFatal.
    auto *services = static_cast<AppServices *>(engine->property(kServicesProperty).value<void *>());
    if (!services)
        qFatal("No AppServices attached to this QML engine");
    return *services;
}

} // namespace vovedi
