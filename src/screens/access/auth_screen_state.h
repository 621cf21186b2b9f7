#pragma once

// The unlock screen's state: the PIN attempt, the biometric attempt, the biometric section
// and the automatic biometric prompt shortly after the screen appears.

#include "screens/screen_clock.h"
#include "screens/screen_state.h"
#include "services/access/auth_service.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <memory>

namespace vovedi {

class AuthScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::AuthService *auth READ auth WRITE setAuth NOTIFY viewChanged)
    Q_PROPERTY(vovedi::ScreenClock *clock READ clock WRITE setClock NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(bool probeDone READ probeDone NOTIFY viewChanged)
    Q_PROPERTY(bool biometricSectionVisible READ biometricSectionVisible NOTIFY viewChanged)
    Q_PROPERTY(QString biometricButtonText READ biometricButtonText NOTIFY viewChanged)
    Q_PROPERTY(QString biometricIcon READ biometricIcon NOTIFY viewChanged)
public:
    static constexpr int kMinimumPinLength = 4;
    static constexpr std::chrono::milliseconds kAutoPromptDelay {500};

    explicit AuthScreenState(QObject *parent = nullptr);
    ~AuthScreenState() override;

    [[nodiscard]] AuthService *auth() const { return m_auth; }
    void setAuth(AuthService *auth);
    [[nodiscard]] ScreenClock *clock() const { return m_clock; }
    void setClock(ScreenClock *clock);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool probeDone() const { return m_probeDone; }
    [[nodiscard]] bool biometricSectionVisible() const;
    [[nodiscard]] QString biometricButtonText() const;
    // "face" or "fingerprint".
    [[nodiscard]] QString biometricIcon() const;

    // After the first frame: probes the biometrics and, when enabled and available, starts the
    // biometric attempt by itself half a second later.
    Q_INVOKABLE void start();
    Q_INVOKABLE void submitPin(const QString &pin);
    Q_INVOKABLE void startBiometric();

Q_SIGNALS:
    void clearPinRequested();

private:
    QCoro::Task<void> _probeThenPrompt();
    QCoro::Task<void> _pinAttempt(QString pin);
    QCoro::Task<void> _biometricAttempt();
    void setBusy(bool busy);

    QPointer<AuthService> m_auth;
    QPointer<ScreenClock> m_clock;
    bool m_busy = false;
    bool m_probeDone = false;
    std::unique_ptr<Timer> m_autoPrompt;
};

} // namespace vovedi
