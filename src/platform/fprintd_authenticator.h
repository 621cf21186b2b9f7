#pragma once

// Fingerprint unlock through fprintd on the system bus. Supported when fprintd answers, able
// to check when it has a default reader, and offering the fingerprint kind when the user has
// enrolled fingers. The prompt claims the reader, starts a verification and shows "Touch the
// fingerprint reader" until fprintd reports a match, a no-match, or the user cancels.

#include "platform/biometric_authenticator.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace vovedi {

class FprintdAuthenticator final : public BiometricAuthenticator {
public:
    static constexpr auto kService = "net.reactivated.Fprint";
    static constexpr auto kTouchHint = "Touch the fingerprint reader";

    explicit FprintdAuthenticator(QDBusConnection bus = QDBusConnection::systemBus());

    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QList<BiometricType>> availableBiometrics() override;
    QCoro::Task<bool> authenticate(QString localizedReason) override;

private:
    QCoro::Task<QDBusMessage> call(
            QString path, QString interface, QString method, QVariantList arguments, int timeoutMs);
    // The default reader's object path; nullopt when there is none or fprintd does not answer.
    QCoro::Task<std::optional<QString>> defaultDevice();
    // The enrolled fingers of the current user; empty when none are enrolled.
    QCoro::Task<QStringList> enrolledFingers(QString device);
    QCoro::Task<bool> verify(QString device, QString localizedReason);

    QDBusConnection m_bus;
};

} // namespace vovedi
