#pragma once

// The settings screen's state: the dark-mode switch, the PIN change dialog's checks, the
// addresses and keys of the outside services, and how backups and exports went.

#include "screens/screen_state.h"
#include "services/access/auth_service.h"
#include "services/backup/backup_service.h"
#include "services/data/export_service.h"
#include "services/settings/outside_services_settings.h"
#include "theme/theme_provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQmlIntegration>

namespace vovedi {

class SettingsScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::ThemeProvider *themeProvider READ themeProvider WRITE setThemeProvider NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::AuthService *auth READ auth WRITE setAuth NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::OutsideServicesSettings *outsideServices READ outsideServices WRITE setOutsideServices
                    NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::BackupService *backups READ backups WRITE setBackups NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ExportService *exporter READ exporter WRITE setExporter NOTIFY servicesChanged)
    // Read from the theme once, when the screen starts, and after each toggle.
    Q_PROPERTY(bool isDarkMode READ isDarkMode NOTIFY darkModeChanged)
    // A PIN change is being checked or stored: the dialog waits.
    Q_PROPERTY(bool changingPin READ changingPin NOTIFY changingPinChanged)
public:
    static constexpr std::chrono::milliseconds kThemeMessageDuration {2000};

    explicit SettingsScreenState(QObject *parent = nullptr);

    [[nodiscard]] ThemeProvider *themeProvider() const { return m_themeProvider; }
    void setThemeProvider(ThemeProvider *provider);
    [[nodiscard]] AuthService *auth() const { return m_auth; }
    void setAuth(AuthService *auth);
    [[nodiscard]] OutsideServicesSettings *outsideServices() const { return m_outside; }
    void setOutsideServices(OutsideServicesSettings *settings);
    [[nodiscard]] BackupService *backups() const { return m_backups; }
    // Tells how each snapshot taken on request and each restore asked for went.
    void setBackups(BackupService *backups);
    [[nodiscard]] ExportService *exporter() const { return m_exporter; }
    // Tells how each export went.
    void setExporter(ExportService *exporter);
    [[nodiscard]] bool isDarkMode() const { return m_isDarkMode; }
    [[nodiscard]] bool changingPin() const { return m_changingPin; }

    // The switch was moved (its own position is not used): the other look, and a green note.
    Q_INVOKABLE void toggleTheme();
    // The dialog's "Change PIN": the new PIN and its confirmation, its length, the current
    // PIN against the stored one, then the write. Closes the dialog only on success.
    Q_INVOKABLE void changePin(const QString &currentPin, const QString &newPin, const QString &confirmPin);
    // Stores or (with empty text) removes the key of "chat" or "voice".
    Q_INVOKABLE void saveKey(const QString &which, const QString &key);
    // Stores the address of "chat", "voice" or "soundServer", or its default for empty text.
    Q_INVOKABLE void saveAddress(const QString &which, const QString &text);
    // Stores the voice-synthesis voice, or its default for empty text.
    Q_INVOKABLE void saveVoiceId(const QString &text);
    // The "Speak replies" switch was moved.
    Q_INVOKABLE void setSpeakReplies(bool speak);

Q_SIGNALS:
    void servicesChanged();
    void darkModeChanged();
    void changingPinChanged();
    void pinDialogCloseRequested();
    // A key of "chat" or "voice" was stored: its field may be emptied.
    void keySaved(const QString &which);

private:
    QCoro::Task<void> _changePin(QString currentPin, QString newPin, QString confirmPin);
    QCoro::Task<void> _saveKey(OutsideServicesSettings::Secret secret, QString key);
    QCoro::Task<void> _saveAddress(OutsideServicesSettings::Address address, QString text);
    QCoro::Task<void> _saveVoiceId(QString text);
    QCoro::Task<void> _setSpeakReplies(bool speak);
    void setDarkMode(bool dark);
    void setChangingPin(bool changing);

    QPointer<ThemeProvider> m_themeProvider;
    QPointer<AuthService> m_auth;
    QPointer<OutsideServicesSettings> m_outside;
    QPointer<BackupService> m_backups;
    QPointer<ExportService> m_exporter;
    bool m_isDarkMode = false;
    bool m_changingPin = false;
};

} // namespace vovedi
