#pragma once

// Where the outside services are and the keys they need, as the settings screen changes them:
// the remote chat model's key and address, the voice-synthesis key, address and voice, the
// switch that lets the chat speak its remote replies, and the sound server's host. Keys live only in the secure store and are never handed back, only whether
// one is set. An address may use http only to this computer (a key must not cross the network
// in the clear); the sound server, spoken to over plain http, must be on this computer.
// Every service reads these when it makes its next request, so a change needs no restart;
// chatKeyChanged() lets the chat read its key again at once.

#include "core/observable.h"

#include <QCoroTask>
#include <QString>
#include <QtQmlIntegration>

namespace vovedi {

class PreferenceStore;
class SecureStore;

class OutsideServicesSettings : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool chatKeySet READ chatKeySet NOTIFY changed)
    Q_PROPERTY(bool voiceKeySet READ voiceKeySet NOTIFY changed)
    Q_PROPERTY(QString chatAddress READ chatAddress NOTIFY changed)
    Q_PROPERTY(QString voiceAddress READ voiceAddress NOTIFY changed)
    Q_PROPERTY(QString soundServerHost READ soundServerHost NOTIFY changed)
    Q_PROPERTY(QString voiceId READ voiceId NOTIFY changed)
    Q_PROPERTY(bool speakReplies READ speakReplies NOTIFY changed)
public:
    // The names the chat, the speech output and the sound server read.
    static constexpr auto kChatKeyKey = "openai_api_key"; // secure store
    static constexpr auto kVoiceKeyKey = "voice_synthesis_api_key"; // secure store
    static constexpr auto kChatAddressKey = "openai_api_base_url";
    static constexpr auto kVoiceAddressKey = "voice_synthesis_host";
    static constexpr auto kSoundServerHostKey = "pi_server_host";
    static constexpr auto kVoiceIdKey = "voice_synthesis_voice_id";
    static constexpr auto kSpeakRepliesKey = "speak_replies";
    static constexpr auto kDefaultVoiceId = "B4HGJjgLKSwkT8L96JWH";

    enum class Secret { chat, voice };
    enum class Address { chat, voice, soundServer };

    OutsideServicesSettings(PreferenceStore &store, SecureStore &secureStore, QObject *parent = nullptr);

    [[nodiscard]] bool chatKeySet() const { return m_chatKeySet; }
    [[nodiscard]] bool voiceKeySet() const { return m_voiceKeySet; }
    // As stored; empty while the default is used.
    [[nodiscard]] QString chatAddress() const;
    [[nodiscard]] QString voiceAddress() const;
    [[nodiscard]] QString soundServerHost() const;
    // As stored; empty while the default voice is used.
    [[nodiscard]] QString voiceId() const;
    // On unless the user turned it off.
    [[nodiscard]] bool speakReplies() const;

    // Why `text` cannot be that address, or empty when it can. Empty text means the default.
    [[nodiscard]] static QString addressProblem(Address address, const QString &text);
    // Why `text` cannot be a voice id, or empty when it can. Empty text means the default.
    [[nodiscard]] static QString voiceIdProblem(const QString &text);

    // Reads whether the keys are set (at construction, and again on demand).
    QCoro::Task<void> refresh();
    // Stores the key (trimmed); an empty key removes it. Empty result on success, else why not.
    QCoro::Task<QString> setKey(Secret secret, QString key);
    // Stores the address (trimmed), or goes back to the default for empty text. Empty result
    // on success, else why not; nothing is stored then.
    QCoro::Task<QString> setAddress(Address address, QString text);
    // Stores the voice id (trimmed), or goes back to the default for empty text. Empty result
    // on success, else why not; nothing is stored then.
    QCoro::Task<QString> setVoiceId(QString text);
    // Shown at once; the write follows. Empty result on success, else why not.
    QCoro::Task<QString> setSpeakReplies(bool speak);

Q_SIGNALS:
    void chatKeyChanged();

private:
    PreferenceStore &m_store;
    SecureStore &m_secureStore;
    bool m_chatKeySet = false;
    bool m_voiceKeySet = false;
};

} // namespace vovedi
