#pragma once

// The PIN setup screen's state: the checks of the two fields, the optional biometric wish and
// the setup itself (store the PIN, switch biometrics on, unlock).

#include "screens/screen_state.h"
#include "services/access/auth_service.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace vovedi {

class PinSetupScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::AuthService *auth READ auth WRITE setAuth NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(bool biometricWish READ biometricWish WRITE setBiometricWish NOTIFY viewChanged)
    Q_PROPERTY(bool biometricSectionVisible READ biometricSectionVisible NOTIFY viewChanged)
    Q_PROPERTY(QString biometricTitle READ biometricTitle NOTIFY viewChanged)
    Q_PROPERTY(QString biometricSubtitle READ biometricSubtitle NOTIFY viewChanged)
    Q_PROPERTY(QString biometricIcon READ biometricIcon NOTIFY viewChanged)
public:
    static constexpr int kMinimumPinLength = 4;
    static constexpr int kMaximumPinLength = 6;

    explicit PinSetupScreenState(QObject *parent = nullptr);

    [[nodiscard]] AuthService *auth() const { return m_auth; }
    void setAuth(AuthService *auth);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool biometricWish() const { return m_biometricWish; }
    void setBiometricWish(bool wish);
    [[nodiscard]] bool biometricSectionVisible() const;
    [[nodiscard]] QString biometricTitle() const;
    [[nodiscard]] QString biometricSubtitle() const;
    [[nodiscard]] QString biometricIcon() const;

    Q_INVOKABLE void setup(const QString &pin, const QString &confirmation);

Q_SIGNALS:
    // The PIN is set and the user unlocked: the gate shows the home screen.
    void finished();

protected:
    void serviceChanged() override;

private:
    QCoro::Task<void> _setup(QString pin, QString confirmation);
    void _afterSectionBuilt();
    void setBusy(bool busy);

    QPointer<AuthService> m_auth;
    bool m_busy = false;
    bool m_biometricWish = false;
};

} // namespace vovedi
