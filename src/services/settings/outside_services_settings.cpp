/*
 * Reads and writes the outside-service settings: addresses, the voice id and the speak-replies
 * switch go through the preference store, while the two keys go only to the secure store, which is
 * asked only whether each is non-empty. Each setter trims its input and validates it with the same
 * static checks the screen can call. On success it tells listeners before awaiting the write.
 * Failures are logged and returned as text.
 */
#include "services/settings/outside_services_settings.h"

#include "core/logging.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "platform/secure_store.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

// Turns one of the class's Latin-1 name constants into the QString the stores take.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QString storeKey(OutsideServicesSettings::Address address)
{
    // The soundServer case breaks out to the final return, so any value other than chat and voice,
    // even one outside the enum, reads the sound-server host key.
    switch (address) {
    case OutsideServicesSettings::Address::chat:
        return key(OutsideServicesSettings::kChatAddressKey);
    case OutsideServicesSettings::Address::voice:
        return key(OutsideServicesSettings::kVoiceAddressKey);
    case OutsideServicesSettings::Address::soundServer:
        break;
    }
    return key(OutsideServicesSettings::kSoundServerHostKey);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

OutsideServicesSettings::OutsideServicesSettings(PreferenceStore &store, SecureStore &secureStore, QObject *parent)
    : Observable(parent), m_store(store), m_secureStore(secureStore)
{
    // The task is not awaited, so both key flags stay false until the secure-store reads finish.
    refresh();
}

QString OutsideServicesSettings::chatAddress() const
{
    try {
        return m_store.getString(storeKey(Address::chat)).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

QString OutsideServicesSettings::voiceAddress() const
{
    try {
        return m_store.getString(storeKey(Address::voice)).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

QString OutsideServicesSettings::soundServerHost() const
{
    try {
        return m_store.getString(storeKey(Address::soundServer)).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

QString OutsideServicesSettings::voiceId() const
{
    try {
        return m_store.getString(key(kVoiceIdKey)).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

bool OutsideServicesSettings::speakReplies() const
{
    try {
        // A missing value and a failing read both give true, so speaking stays on unless false was
        // stored.
        return m_store.getBool(key(kSpeakRepliesKey)).value_or(true);
    } catch (const std::exception &) {
        return true;
    }
}

QString OutsideServicesSettings::voiceIdProblem(const QString &text)
{
    // A voice id is one part of the request's path: letters and digits only.
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    // Only surrounding whitespace is dropped: " abc " is checked as "abc", while "a b" fails the
    // pattern because of the inner space.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || pattern.match(trimmed).hasMatch())
        return {};
    return u"A voice id has only letters and digits"_s;
}

QString OutsideServicesSettings::addressProblem(Address address, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (address == Address::soundServer) {
        // A bare host is expected here, so "localhost/x" or "local host" is refused before the
        // loopback check.
        if (trimmed.contains(u'/') || trimmed.contains(u' '))
            return u"Enter a host name or address only"_s;
        if (!isLoopbackHost(trimmed))
            return u"The sound server must be on this computer (localhost or 127.0.0.1)"_s;
        return {};
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return u"Enter an address such as https://api.example.com"_s;
    if (url.scheme() == "https"_L1)
        return {};
    if (url.scheme() == "http"_L1)
        return isLoopbackHost(url.host()) ? QString() : u"Plain http is allowed only to this computer"_s;
    return u"The address must start with https://"_s;
}

QCoro::Task<void> OutsideServicesSettings::refresh()
{
    // The object may be destroyed while the reads are pending; self turns null then, and the local
    // reference keeps the awaits off the members.
    QPointer<OutsideServicesSettings> self(this);
    SecureStore &secrets = m_secureStore;
    bool chat = false;
    bool voice = false;
    try {
        // The voice key is read only after the chat key's read succeeds; if either throws, both
        // flags end false.
        chat = !(co_await secrets.read(key(kChatKeyKey))).value_or(QString()).isEmpty();
        voice = !(co_await secrets.read(key(kVoiceKeyKey))).value_or(QString()).isEmpty();
    } catch (const std::exception &error) {
        qCWarning(lcSettings).noquote() << u"Error reading the keys of the outside services: "_s + errorText(error);
    }
    if (!self)
        co_return;
    m_chatKeySet = chat;
    m_voiceKeySet = voice;
    notifyListeners();
}

QCoro::Task<QString> OutsideServicesSettings::setKey(Secret secret, QString value)
{
    QPointer<OutsideServicesSettings> self(this);
    SecureStore &secrets = m_secureStore;
    // The trimmed text is both what is written and what sets the flag, so a key of only spaces is
    // stored empty and leaves the flag false.
    const QString trimmed = value.trimmed();
    try {
        // An empty text stands for no key: the chat and the speech output treat it so.
        co_await secrets.write(key(secret == Secret::chat ? kChatKeyKey : kVoiceKeyKey), trimmed);
    } catch (const std::exception &error) {
        // The key itself never reaches the log.
        qCWarning(lcSettings).noquote() << u"Error saving a key: "_s + errorText(error);
        co_return errorText(error);
    }
    if (!self)
        co_return QString();
    (secret == Secret::chat ? m_chatKeySet : m_voiceKeySet) = !trimmed.isEmpty();
    notifyListeners();
    // Only a chat key change is signalled separately; a voice key change reaches listeners through
    // the notification alone.
    if (secret == Secret::chat)
        Q_EMIT chatKeyChanged();
    co_return QString();
}

QCoro::Task<QString> OutsideServicesSettings::setAddress(Address address, QString text)
{
    const QString trimmed = text.trimmed();
    // Validation runs on the trimmed text before any write, so a refused address leaves the stored
    // one untouched.
    if (const QString problem = addressProblem(address, trimmed); !problem.isEmpty())
        co_return problem;
    try {
        // Empty text removes the key, so the getter reads empty and the default applies; listeners
        // are told while the write is pending, and nothing after the await touches the object.
        PendingWrite write = trimmed.isEmpty() ? m_store.remove(storeKey(address))
                                               : m_store.setString(storeKey(address), trimmed);
        notifyListeners();
        co_await std::move(write);
    } catch (const std::exception &error) {
        qCWarning(lcSettings).noquote() << u"Error saving an address: "_s + errorText(error);
        co_return errorText(error);
    }
    co_return QString();
}

QCoro::Task<QString> OutsideServicesSettings::setVoiceId(QString text)
{
    const QString trimmed = text.trimmed();
    if (const QString problem = voiceIdProblem(trimmed); !problem.isEmpty())
        co_return problem;
    try {
        PendingWrite write = trimmed.isEmpty() ? m_store.remove(key(kVoiceIdKey))
                                               : m_store.setString(key(kVoiceIdKey), trimmed);
        notifyListeners();
        co_await std::move(write);
    } catch (const std::exception &error) {
        qCWarning(lcSettings).noquote() << u"Error saving the voice: "_s + errorText(error);
        co_return errorText(error);
    }
    co_return QString();
}

QCoro::Task<QString> OutsideServicesSettings::setSpeakReplies(bool speak)
{
    // An unchanged value returns success without writing or notifying.
    if (speak == speakReplies())
        co_return QString();
    try {
        PendingWrite write = m_store.setBool(key(kSpeakRepliesKey), speak);
        notifyListeners();
        co_await std::move(write);
    } catch (const std::exception &error) {
        qCWarning(lcSettings).noquote() << u"Error saving the speak replies switch: "_s + errorText(error);
        co_return errorText(error);
    }
    co_return QString();
}

} // namespace vovedi
