#include "screens/access/pin_setup_screen_state.h"

#include <QTimer>

namespace vovedi {

PinSetupScreenState::PinSetupScreenState(QObject *parent) : ScreenState(parent)
{
}

void PinSetupScreenState::setAuth(AuthService *auth)
{
    bindService(m_auth, auth);
}

void PinSetupScreenState::serviceChanged()
{
    ScreenState::serviceChanged();
    _afterSectionBuilt();
}

void PinSetupScreenState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT viewChanged();
}

void PinSetupScreenState::setBiometricWish(bool wish)
{
    if (wish == m_biometricWish)
        return;
    m_biometricWish = wish;
    Q_EMIT viewChanged();
}

bool PinSetupScreenState::biometricSectionVisible() const
{
    return m_auth && m_auth->isBiometricAvailable();
}

QString PinSetupScreenState::biometricTitle() const
{
    return m_auth ? QStringLiteral("Enable ") + m_auth->getBiometricTypeString() : QString();
}

QString PinSetupScreenState::biometricSubtitle() const
{
    return m_auth
            ? QStringLiteral("Use ") + m_auth->getBiometricTypeString() + QStringLiteral(" to unlock quickly")
            : QString();
}

QString PinSetupScreenState::biometricIcon() const
{
    return m_auth && m_auth->availableBiometrics().contains(BiometricType::face)
            ? QStringLiteral("face")
            : QStringLiteral("fingerprint");
}

// Each time the biometric section is (re)built, once the frame is out, the permission check
// runs (on a face-only device this is when the camera permission is asked for); the answers
// are not needed here.
void PinSetupScreenState::_afterSectionBuilt()
{
    if (!biometricSectionVisible())
        return;
    QTimer::singleShot(0, this, [this] {
        if (!m_auth)
            return;
        m_auth->requestBiometricPermission();
        m_auth->checkBiometricAvailable();
    });
}

void PinSetupScreenState::setup(const QString &pin, const QString &confirmation)
{
    _setup(pin, confirmation);
}

QCoro::Task<void> PinSetupScreenState::_setup(QString pin, QString confirmation)
{
    QPointer<PinSetupScreenState> self(this);
    const QPointer<AuthService> auth = m_auth;
    if (!auth || m_busy)
        co_return;
    if (pin.size() < kMinimumPinLength) {
        showMessage(QStringLiteral("PIN must be at least 4 digits"), MessageKind::Error);
        co_return;
    }
    if (confirmation != pin) {
        showMessage(QStringLiteral("PINs do not match"), MessageKind::Error);
        co_return;
    }
    setBusy(true);
    try {
        if (!co_await auth->setPin(pin) || !auth)
            throw std::runtime_error("the PIN could not be saved");
        // Biometrics are switched on before unlocking, while this screen is still shown, so
        // that the confirmation is seen before the gate moves on to the home screen.
        if (self && m_biometricWish && auth->isBiometricAvailable()) {
            const bool enabled = co_await auth->enableBiometric();
            if (enabled && self && auth)
                showMessage(auth->getBiometricTypeString() + QStringLiteral(" enabled successfully!"),
                        MessageKind::Success, std::chrono::milliseconds(2000));
        }
        if (auth)
            co_await auth->authenticateWithPin(pin);
        if (self)
            Q_EMIT finished();
    } catch (const std::exception &error) {
        if (self)
            showMessage(QStringLiteral("Failed to setup PIN: ") + QString::fromUtf8(error.what()),
                    MessageKind::Error);
    }
    if (self)
        setBusy(false);
}

} // namespace vovedi
