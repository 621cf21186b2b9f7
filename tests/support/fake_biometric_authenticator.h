#pragma once

// Biometrics as a test scripts them: what the probe answers, and how the next prompt ends.
// A prompt whose outcome is "pending" opens the prompt and waits until the test calls
// resolve() or the user presses Cancel (which ends it with the code "UserCancel").

#include "platform/biometric_authenticator.h"

#include <QObject>
#include <QStringList>

namespace vovedi::test {

class FakeBiometricAuthenticator : public QObject, public BiometricAuthenticator {
    Q_OBJECT
    Q_PROPERTY(bool supported MEMBER supported)
    Q_PROPERTY(bool canCheck MEMBER canCheck)
    // For QML tests: "fingerprint", "face", "iris", "strong", "weak".
    Q_PROPERTY(QStringList kinds READ kindNames WRITE setKindNames)
    // "match", "noMatch", "pending", "error:<Code>" (message in errorMessage) or "exception".
    Q_PROPERTY(QString outcome MEMBER outcome)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage)
    Q_PROPERTY(int promptCount MEMBER promptCount NOTIFY prompted)
    Q_PROPERTY(QString lastReason MEMBER lastReason)
public:
    bool supported = true;
    bool canCheck = true;
    QList<BiometricType> kinds {BiometricType::fingerprint};
    QString outcome = QStringLiteral("match");
    QString errorMessage;
    int promptCount = 0;
    QString lastReason;
    bool probeThrows = false;

    QCoro::Task<bool> isDeviceSupported() override
    {
        if (probeThrows)
            throw std::runtime_error("the biometric service crashed");
        co_return supported;
    }
    QCoro::Task<bool> canCheckBiometrics() override { co_return canCheck; }
    // A copy: g++ 12 moves a member named in co_return.
    QCoro::Task<QList<BiometricType>> availableBiometrics() override
    {
        co_return QList<BiometricType>(kinds);
    }
    QCoro::Task<bool> authenticate(QString localizedReason) override;

    Q_INVOKABLE void resolve(const QString &finalOutcome);

    [[nodiscard]] QStringList kindNames() const;
    void setKindNames(const QStringList &names);

Q_SIGNALS:
    void prompted();
    void resolved();

private:
    bool finish(const QString &result);
};

} // namespace vovedi::test
