#pragma once

// Speaking the remote chat model's replies aloud. A reply is first sent to the voice-synthesis
// service (ElevenLabs); the recording it answers with is saved to one file in the temporary
// folder, replaced per reply, and played. Without a recording - no key configured, a refusal,
// no answer in time, an answer too large - the reply is spoken by the platform's text-to-speech.
//
// The voice-synthesis key is sent only when the user has configured one: the key of the
// secure store, never a stand-in, so that no reply leaves this computer for a service the
// user did not choose. The switch "Speak replies" turns all of it off.
//
// Owned by the chat service as a child object: a wait that ends while the chat is being
// destroyed finds the chat already gone.

#include "core/observable.h"
#include "core/wait_list.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vovedi {

class AudioPlayer;
class Clock;
class HttpClient;
class PreferenceStore;
class SecureStore;
class TextToSpeech;

class SpeechOutput : public Observable {
    Q_OBJECT
public:
    // Preferences; the key lives in the secure store.
    static constexpr auto kSpeakRepliesKey = "speak_replies";
    static constexpr auto kVoiceHostKey = "voice_synthesis_host";
    static constexpr auto kVoiceIdKey = "voice_synthesis_voice_id";
    static constexpr auto kVoiceApiKeyKey = "voice_synthesis_api_key";
    static constexpr auto kDefaultVoiceHost = "https://api.elevenlabs.io";
    static constexpr auto kDefaultVoiceId = "B4HGJjgLKSwkT8L96JWH";
    // Stands for "no key" when stored as the key.
    static constexpr auto kPlaceholderApiKey = "IEXL_JDXLKOZILB_PYW_LXB";
    static constexpr auto kAudioFileName = "durazi_rezuvere.mp3";
    static constexpr std::chrono::milliseconds kDefaultSynthesisTimeLimit {15'000};
    // How long the player may take to start a saved recording.
    static constexpr std::chrono::milliseconds kPlaybackStartLimit {5'000};
    static constexpr qint64 kMaxRecordingBytes = 10 * 1024 * 1024;

    // What the platform gives the speech output.
    struct Devices {
        QString tempDir; // where the recording is saved
        std::function<std::unique_ptr<TextToSpeech>()> makeTextToSpeech;
        std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer;
        std::chrono::milliseconds synthesisTimeLimit = kDefaultSynthesisTimeLimit;
    };

    struct Dependencies {
        PreferenceStore &store;
        SecureStore &secureStore;
        HttpClient &http;
        Clock &clock;
        Devices devices;
    };

    // Prepares the text-to-speech engine at once; the player waits for the first recording.
    explicit SpeechOutput(Dependencies dependencies, QObject *parent = nullptr);
    ~SpeechOutput() override;

    // True for a configured key: not empty and not the stand-in.
    [[nodiscard]] static bool isConfiguredKey(const QString &key);

    // A recording is playing or the text-to-speech is speaking.
    [[nodiscard]] bool isSpeaking() const { return m_playing || m_ttsSpeaking; }
    [[nodiscard]] QString audioFilePath() const;

    // Speaks a reply: the recording when the service gives one, the text-to-speech otherwise.
    // Returns once speech has started (or could not); never throws.
    QCoro::Task<void> speakReply(QString text);
    // Silences the reply being spoken, recording and text-to-speech alike.
    void stopSpeaking();

private:
    void _initializeTTS();
    void _initializeAudioPlayer();
    QCoro::Task<std::optional<QByteArray>> _synthesizeSpeech(QString text);
    QCoro::Task<void> _saveAndPlayAudio(QByteArray bytes);
    QCoro::Task<void> _speakWithTTS(QString text);

    [[nodiscard]] bool speakRepliesEnabled() const;
    void writeRecording(const QByteArray &bytes, const QString &path) const;
    void setPlaying(bool playing);

    PreferenceStore &m_store;
    SecureStore &m_secureStore;
    HttpClient &m_http;
    Clock &m_clock;
    Devices m_devices;

    std::unique_ptr<TextToSpeech> m_tts;
    std::unique_ptr<AudioPlayer> m_player;
    bool m_playing = false;
    bool m_ttsSpeaking = false;
    quint64 m_ttsEnds = 0; // utterances that ended (completed or failed)

    // The playback being started: its number, and how its start ended.
    quint64 m_playbackSerial = 0;
    bool m_playbackStarted = false;
    QString m_playbackFailure;
    quint64 m_playbackExpired = 0;
    WaitList m_playbackWaiters;

    // False once destruction has begun: a resumed wait then touches nothing of this object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vovedi
