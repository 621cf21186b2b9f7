/*
 * Drives the unlock screen from an AuthService. start() probes the biometrics once and may
 * schedule an automatic biometric attempt, while the PIN and biometric attempts run as coroutines
 * that set busy while they run and report failures through showMessage. Each coroutine holds a
 * QPointer to itself and returns early after an await if the screen was destroyed meanwhile. The
 * busy flag keeps two attempts from overlapping.
 */
#include "screens/access/auth_screen_state.h"

namespace vovedi {

AuthScreenState::AuthScreenState(QObject *parent) : ScreenState(parent)
{
}

AuthScreenState::~AuthScreenState() = default;

void AuthScreenState::setAuth(AuthService *auth)
{
    bindService(m_auth, auth);
}

void AuthScreenState::setClock(ScreenClock *clock)
{
    // Setting the same clock again emits nothing.
    if (clock == m_clock)
        return;
    m_clock = clock;
    Q_EMIT viewChanged();
}

bool AuthScreenState::biometricSectionVisible() const
{
    if (!m_auth)
        return false;
    // The section is shown until the probe has finished. It is hidden only once the probe reports
    // that biometrics are not available and no kind is listed.
    return !(m_probeDone && !m_auth->isBiometricAvailable() && m_auth->availableBiometrics().isEmpty());
}

QString AuthScreenState::biometricButtonText() const
{
    if (!m_auth)
        return {};
    const QList<BiometricType> &kinds = m_auth->availableBiometrics();
    // Face is preferred when a device offers both.
    if (kinds.contains(BiometricType::face))
        return QStringLiteral("Use Face Recognition");
    if (kinds.contains(BiometricType::fingerprint))
        return QStringLiteral("Use Fingerprint");
    return QStringLiteral("Use ") + m_auth->getBiometricTypeString();
}

QString AuthScreenState::biometricIcon() const
{
    return m_auth && m_auth->availableBiometrics().contains(BiometricType::face)
            ? QStringLiteral("face")
            : QStringLiteral("fingerprint");
}

void AuthScreenState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT viewChanged();
}

void AuthScreenState::start()
{
    // The tasks are started and not awaited; results come back as property changes, messages and
    // signals.
    _probeThenPrompt();
}

void AuthScreenState::submitPin(const QString &pin)
{
    _pinAttempt(pin);
}

void AuthScreenState::startBiometric()
{
    _biometricAttempt();
}

QCoro::Task<void> AuthScreenState::_probeThenPrompt()
{
    QPointer<AuthScreenState> self(this);
    if (!m_auth)
        co_return;
    co_await m_auth->refreshBiometricAvailability();
    if (!self || !m_auth)
        co_return;
    m_probeDone = true;
    Q_EMIT viewChanged();
    // With no clock set there is no automatic prompt, and the user must tap. With a clock, the
    // attempt runs 500 ms after the probe finishes, and only when biometrics are enabled and
    // available.
    if (m_auth->isBiometricEnabled() && m_auth->isBiometricAvailable() && m_clock)
        m_autoPrompt = m_clock->clock().startSingleShot(kAutoPromptDelay, [this] { _biometricAttempt(); });
}

QCoro::Task<void> AuthScreenState::_pinAttempt(QString pin)
{
    QPointer<AuthScreenState> self(this);
    if (!m_auth || m_busy)
        co_return;
    // Setup stores 4 to 6 characters and the PIN change 4 or more: any length from 4 unlocks.
    if (pin.size() < kMinimumPinLength) {
        showMessage(QStringLiteral("PIN must be at least 4 digits"));
        co_return;
    }
    setBusy(true);
    const bool unlocked = co_await m_auth->authenticateWithPin(std::move(pin));
    if (!self)
        co_return;
    setBusy(false);
    // A wrong PIN also asks the view to empty its field.
    if (!unlocked) {
        showMessage(QStringLiteral("Invalid PIN"));
        Q_EMIT clearPinRequested();
    }
}

QCoro::Task<void> AuthScreenState::_biometricAttempt()
{
    QPointer<AuthScreenState> self(this);
    if (!m_auth || m_busy)
        co_return;
    setBusy(true);
    const bool unlocked = co_await m_auth->authenticateWithBiometric();
    if (!self || !m_auth)
        co_return;
    setBusy(false);
    if (unlocked)
        co_return;
    // A reported error gets a warning with a "Use PIN" action. No error is taken as the user
    // cancelling and shows a plain message for two seconds.
    if (const std::optional<QString> &error = m_auth->lastBiometricError())
        showMessage(*error, MessageKind::Warning, kMessageDuration, QStringLiteral("Use PIN"));
    else
        showMessage(QStringLiteral("Biometric authentication cancelled"), MessageKind::Plain,
                std::chrono::milliseconds(2000));
}

} // namespace vovedi
