/*
 * Connects the settings screen's controls to its services: the theme, authentication,
 * outside-service keys and addresses, backups and exports. Each service is bound through the base
 * class. Backups and exports also forward their success and failure signals to the message bar.
 * Actions that write run as coroutines: they await the service, stop if this object was destroyed
 * meanwhile, then report with showMessage.
 */
#include "screens/settings/settings_screen_state.h"

namespace vovedi {

using namespace Qt::StringLiterals;

SettingsScreenState::SettingsScreenState(QObject *parent) : ScreenState(parent)
{
}

void SettingsScreenState::setThemeProvider(ThemeProvider *provider)
{
    // The dark-mode flag is read from the provider only when a different provider is bound; a null
    // provider reads as light.
    if (!bindService(m_themeProvider, provider))
        return;
    setDarkMode(provider && provider->themeMode() == ThemeProvider::ThemeMode::dark);
    Q_EMIT servicesChanged();
}

void SettingsScreenState::setAuth(AuthService *auth)
{
    if (bindService(m_auth, auth))
        Q_EMIT servicesChanged();
}

void SettingsScreenState::setOutsideServices(OutsideServicesSettings *settings)
{
    if (bindService(m_outside, settings))
        Q_EMIT servicesChanged();
}

void SettingsScreenState::setBackups(BackupService *backups)
{
    if (m_backups == backups)
        return;
    // Drops every connection from the old backup service to this object, the message lambdas
    // included, so a rebind never leaves them firing twice.
    if (m_backups)
        disconnect(m_backups, nullptr, this, nullptr);
    // The return value is not needed, because equality was already checked above.
    bindService(m_backups, backups);
    if (backups) {
        // The lambdas use this as context, so Qt removes them when this object is destroyed.
        connect(backups, &BackupService::backedUp, this,
                [this] { showMessage(u"Backup saved"_s, MessageKind::Success); });
        connect(backups, &BackupService::backupFailed, this,
                [this](const QString &error) { showMessage(u"Could not back up: "_s + error, MessageKind::Error); });
        connect(backups, &BackupService::restoreFailed, this, [this](const QString &error) {
            showMessage(u"Could not restore the backup: "_s + error, MessageKind::Error);
        });
    }
    Q_EMIT servicesChanged();
}

void SettingsScreenState::setExporter(ExportService *exporter)
{
    if (m_exporter == exporter)
        return;
    // Same rebinding as the backups: the old exporter's lambdas are removed before new ones are
    // added.
    if (m_exporter)
        disconnect(m_exporter, nullptr, this, nullptr);
    bindService(m_exporter, exporter);
    if (exporter) {
        connect(exporter, &ExportService::exported, this, [this](const QString &file) {
            showMessage(u"Your data was exported to "_s + file, MessageKind::Success);
        });
        connect(exporter, &ExportService::exportFailed, this,
                [this](const QString &error) { showMessage(u"Could not export: "_s + error, MessageKind::Error); });
    }
    Q_EMIT servicesChanged();
}

void SettingsScreenState::setDarkMode(bool dark)
{
    if (m_isDarkMode == dark)
        return;
    m_isDarkMode = dark;
    Q_EMIT darkModeChanged();
}

void SettingsScreenState::setChangingPin(bool changing)
{
    if (m_changingPin == changing)
        return;
    m_changingPin = changing;
    Q_EMIT changingPinChanged();
}

void SettingsScreenState::toggleTheme()
{
    if (!m_themeProvider)
        return;
    m_themeProvider->toggleTheme();
    // The flag is read back from the provider after toggling rather than flipped locally.
    setDarkMode(m_themeProvider->themeMode() == ThemeProvider::ThemeMode::dark);
    showMessage(m_isDarkMode ? u"Switched to Dark Mode"_s : u"Switched to Light Mode"_s, MessageKind::Success,
            kThemeMessageDuration);
}

void SettingsScreenState::changePin(const QString &currentPin, const QString &newPin, const QString &confirmPin)
{
    // While a change is in flight, further requests are ignored.
    if (!m_changingPin)
        _changePin(currentPin, newPin, confirmPin);
}

QCoro::Task<void> SettingsScreenState::_changePin(QString currentPin, QString newPin, QString confirmPin)
{
    // The match is checked before the length, so "123" and "124" report a mismatch, and "123"
    // twice reports the length. The length counts characters, whatever they are.
    if (newPin != confirmPin) {
        showMessage(u"New PINs do not match"_s, MessageKind::Error);
        co_return;
    }
    if (newPin.size() < 4) {
        showMessage(u"PIN must be at least 4 digits"_s, MessageKind::Error);
        co_return;
    }
    if (!m_auth)
        co_return;
    QPointer<SettingsScreenState> self(this);
    // Held as a QPointer so the awaits can notice the service going away.
    QPointer<AuthService> auth = m_auth;
    // Set before the first await, so changePin rejects overlapping requests.
    setChangingPin(true);
    // No PIN is kept in memory: the current one is checked against the stored hash.
    const bool matches = co_await auth->verifyPin(currentPin);
    if (!self)
        co_return;
    // A service destroyed during the check is reported the same way as a wrong PIN.
    if (!matches || !auth) {
        setChangingPin(false);
        showMessage(u"Current PIN is incorrect"_s, MessageKind::Error);
        co_return;
    }
    const bool stored = co_await auth->setPin(newPin);
    if (!self)
        co_return;
    setChangingPin(false);
    if (!stored) {
        // The old PIN stays valid; the dialog keeps what was typed.
        showMessage(u"Failed to change PIN: "_s + (auth ? auth->lastSetPinError() : QString()), MessageKind::Error);
        co_return;
    }
    // The dialog is asked to close only after the new PIN is stored.
    Q_EMIT pinDialogCloseRequested();
    showMessage(u"PIN changed successfully"_s, MessageKind::Success);
}

void SettingsScreenState::saveKey(const QString &which, const QString &key)
{
    // Any other value of which is ignored.
    if (which == "chat"_L1)
        _saveKey(OutsideServicesSettings::Secret::chat, key);
    else if (which == "voice"_L1)
        _saveKey(OutsideServicesSettings::Secret::voice, key);
}

QCoro::Task<void> SettingsScreenState::_saveKey(OutsideServicesSettings::Secret secret, QString key)
{
    if (!m_outside)
        co_return;
    QPointer<SettingsScreenState> self(this);
    // Decided before the await: a blank or whitespace-only key counts as a removal, so "  " ends
    // in "Chat model key removed".
    const bool removing = key.trimmed().isEmpty();
    const QString problem = co_await m_outside->setKey(secret, key);
    if (!self)
        co_return;
    const QString name = secret == OutsideServicesSettings::Secret::chat ? u"Chat model key"_s
                                                                         : u"Voice synthesis key"_s;
    if (!problem.isEmpty()) {
        // The name is lowercased mid-sentence, as in "Could not save the chat model key: …".
        showMessage(u"Could not save the "_s + name.toLower() + u": "_s + problem, MessageKind::Error);
        co_return;
    }
    // Emits the same "chat" or "voice" string that saveKey accepted.
    Q_EMIT keySaved(secret == OutsideServicesSettings::Secret::chat ? u"chat"_s : u"voice"_s);
    showMessage(name + (removing ? u" removed"_s : u" saved"_s), MessageKind::Success);
}

void SettingsScreenState::saveAddress(const QString &which, const QString &text)
{
    // Any value other than these three is ignored.
    if (which == "chat"_L1)
        _saveAddress(OutsideServicesSettings::Address::chat, text);
    else if (which == "voice"_L1)
        _saveAddress(OutsideServicesSettings::Address::voice, text);
    else if (which == "soundServer"_L1)
        _saveAddress(OutsideServicesSettings::Address::soundServer, text);
}

QCoro::Task<void> SettingsScreenState::_saveAddress(OutsideServicesSettings::Address address, QString text)
{
    if (!m_outside)
        co_return;
    QPointer<SettingsScreenState> self(this);
    const QString problem = co_await m_outside->setAddress(address, text);
    if (!self)
        co_return;
    if (!problem.isEmpty()) {
        showMessage(problem, MessageKind::Error);
        co_return;
    }
    // Blank text reports the default being restored instead of an address being saved.
    showMessage(text.trimmed().isEmpty() ? u"Default address restored"_s : u"Address saved"_s,
            MessageKind::Success);
}

void SettingsScreenState::saveVoiceId(const QString &text)
{
    _saveVoiceId(text);
}

QCoro::Task<void> SettingsScreenState::_saveVoiceId(QString text)
{
    if (!m_outside)
        co_return;
    QPointer<SettingsScreenState> self(this);
    const QString problem = co_await m_outside->setVoiceId(text);
    if (!self)
        co_return;
    if (!problem.isEmpty()) {
        showMessage(problem, MessageKind::Error);
        co_return;
    }
    // As with addresses, blank text reports the default voice being restored.
    showMessage(text.trimmed().isEmpty() ? u"Default voice restored"_s : u"Voice saved"_s, MessageKind::Success);
}

void SettingsScreenState::setSpeakReplies(bool speak)
{
    _setSpeakReplies(speak);
}

QCoro::Task<void> SettingsScreenState::_setSpeakReplies(bool speak)
{
    if (!m_outside)
        co_return;
    QPointer<SettingsScreenState> self(this);
    const QString problem = co_await m_outside->setSpeakReplies(speak);
    // Success shows nothing; a failure is shown only if this object still exists.
    if (self && !problem.isEmpty())
        showMessage(u"Could not save the switch: "_s + problem, MessageKind::Error);
}

} // namespace vovedi
