#pragma once

// The application's wiring: the stores, the clock, the random source and the registry of
// long-lived services, built in one place and handed to whoever needs them. The QML engine
// reaches the same instances through the singletons of qml_singletons.h.

#include "app/service_registry.h"
#include "core/clock.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "platform/app_paths.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/biometric_authenticator.h"
#include "platform/desktop_notifier.h"
#include "platform/desktop_permission_service.h"
#include "platform/desktop_secure_store.h"
#include "platform/fprintd_authenticator.h"
#include "platform/permission_service.h"
#include "platform/secure_store.h"
#include "platform/speech_recognizer.h"
#include "platform/text_to_speech.h"
#include "screens/screen_clock.h"
#include "services/access/pin_hasher.h"
#include "services/journal/database_file.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace vovedi {

class LearningAiService;
class MemoDevices;
class LocalAiService;
class WindowPlacement;
class HttpClient;

// The desktop's speech: pocketsphinx on the default microphone, and flite through QtTextToSpeech.
[[nodiscard]] std::unique_ptr<SpeechRecognizer> makeDesktopSpeechRecognizer();
[[nodiscard]] std::unique_ptr<TextToSpeech> makeDesktopTextToSpeech();
// The voice memos' recorder (Ogg/Opus from the default microphone) and player.
[[nodiscard]] std::unique_ptr<AudioRecorder> makeDesktopAudioRecorder();
[[nodiscard]] std::unique_ptr<AudioPlayer> makeDesktopAudioPlayer();

class AppServices {
public:
    // What the services are built on. Tests replace the clock, the random source and the
    // platform layers with fakes; set the fields by name, their order may grow.
    struct Foundation {
        AppPaths paths;
        std::unique_ptr<Clock> clock = std::make_unique<RealClock>();
        std::unique_ptr<RandomSource> random = std::make_unique<SystemRandom>();
        // The data folder's own secrets: in the system keychain, or in a private file in the
        // folder where no keychain can hold them.
        std::unique_ptr<SecureStore> secureStore = DesktopSecureStore::forDataDirectory(paths.dataDir);
        std::unique_ptr<BiometricAuthenticator> biometrics = std::make_unique<FprintdAuthenticator>();
        std::unique_ptr<PermissionService> permissions = std::make_unique<DesktopPermissionService>();
        // Only tests lower this, to PinHasher::Limits::minimalForTestsOnly().
        PinHasher::Limits pinHashLimits = PinHasher::Limits::interactive();
        // The voice call's recogniser (one microphone, one recogniser).
        std::unique_ptr<SpeechRecognizer> speechRecognizer = makeDesktopSpeechRecognizer();
        // Makes a text-to-speech engine for each service that speaks with its own voice.
        std::function<std::unique_ptr<TextToSpeech>()> makeTextToSpeech = makeDesktopTextToSpeech;
        // Make a recorder and a player for each voice recording screen.
        std::function<std::unique_ptr<AudioRecorder>()> makeAudioRecorder = makeDesktopAudioRecorder;
        std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer = makeDesktopAudioPlayer;
        // Makes the desktop's notifications, for the reminders, when they are first needed.
        std::function<std::unique_ptr<Notifier>()> makeNotifier = [] { return std::make_unique<FreedesktopNotifier>(); };
        // The chat speaks the remote model's replies (with a voice and a player made by the
        // two makers above); the terminal tool never speaks.
        bool speakChatReplies = true;
    };

    explicit AppServices(Foundation foundation);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    [[nodiscard]] const AppPaths &paths() const { return m_paths; }
    [[nodiscard]] PreferenceStore &store() { return *m_store; }
    // The journal's database file, shared by every DatabaseService of these services.
    [[nodiscard]] DatabaseFile &database() { return *m_database; }
    [[nodiscard]] Clock &clock() { return *m_clock; }
    [[nodiscard]] RandomSource &random() { return *m_random; }
    [[nodiscard]] SpeechRecognizer &speechRecognizer() { return *m_speechRecognizer; }
    [[nodiscard]] ServiceRegistry &registry() { return m_registry; }
    [[nodiscard]] SecureStore &secureStore() { return *m_secureStore; }
    [[nodiscard]] BiometricAuthenticator &biometrics() { return *m_biometrics; }
    [[nodiscard]] PermissionService &permissions() { return *m_permissions; }
    // The clock as the screens' states reach it from QML.
    [[nodiscard]] ScreenClock &screenClock() { return *m_screenClock; }
    // The microphone, the player and the recordings folder as the voice memo screen reaches them.
    [[nodiscard]] MemoDevices &memoDevices() { return *m_memoDevices; }

    template<typename Service> [[nodiscard]] Service &get() { return m_registry.get<Service>(); }

    // The offline reply engine and its learning service: one each, outside the registry,
    // built on the first call. The chat and call services take the engine from here.
    [[nodiscard]] LocalAiService &localAi();
    // The learning service the offline engine chooses with; built with it.
    [[nodiscard]] LearningAiService &learningAi();
    // The one HTTP client of the outside services, built on first use.
    [[nodiscard]] HttpClient &http();
    // Where the window opens and what it remembers of its place, built on first use.
    [[nodiscard]] WindowPlacement &windowPlacement();

    // The guarded start-up block: the database, then the access service.
    QCoro::Task<void> initialize();

    // Makes these services the ones the engine's QML singletons return.
    void attachTo(QQmlEngine &engine);
    [[nodiscard]] static AppServices &of(QJSEngine *engine);

private:
    void registerServices();

    AppPaths m_paths;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<RandomSource> m_random;
    std::unique_ptr<PreferenceStore> m_store;
    // Before the registry: its thread finishes the services' writes after they are gone.
    std::unique_ptr<DatabaseFile> m_database;
    std::unique_ptr<SecureStore> m_secureStore;
    std::unique_ptr<BiometricAuthenticator> m_biometrics;
    std::unique_ptr<PermissionService> m_permissions;
    PinHasher::Limits m_pinHashLimits;
    std::unique_ptr<ScreenClock> m_screenClock;
    // Before the memo devices, which take the foundation's player maker for themselves.
    std::function<std::unique_ptr<AudioPlayer>()> m_makeChatAudioPlayer; // empty: the chat is silent
    std::unique_ptr<MemoDevices> m_memoDevices;
    // Before the registry, so that they outlive every service that uses them; after the store,
    // which they write to. The engine goes before the learning service it calls.
    std::unique_ptr<LearningAiService> m_learningAi;
    std::unique_ptr<LocalAiService> m_localAi;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<WindowPlacement> m_windowPlacement;
    // Before the registry: the call service listens through it until it is disposed.
    std::unique_ptr<SpeechRecognizer> m_speechRecognizer;
    std::function<std::unique_ptr<TextToSpeech>()> m_makeTextToSpeech;
    std::function<std::unique_ptr<Notifier>()> m_makeNotifier;
    std::unique_ptr<Notifier> m_notifier; // before the registry: the reminders use it
    ServiceRegistry m_registry; // after the store: services are disposed before it
};

} // namespace vovedi
