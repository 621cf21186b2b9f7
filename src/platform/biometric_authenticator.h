#pragma once

// The platform's biometric authentication: is it supported, can it check now, which kinds
// are enrolled, and a prompt that verifies the user. A failed prompt either returns false
// (not recognised) or throws BiometricError with a platform code such as "UserCancel".
//
// While a prompt runs, the authenticator shows what it waits for through its BiometricPrompt,
// which the window draws as a dialog with a Cancel button.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <optional>
#include <stdexcept>

namespace vovedi {

// The kinds a platform may report. The access service tells fingerprint, face and iris
// apart and treats the others as generic.
enum class BiometricType { face, fingerprint, iris, strong, weak };

// "BiometricType.fingerprint": the enumeration's type dot value.
[[nodiscard]] QString toString(BiometricType type);
// "[BiometricType.fingerprint, BiometricType.face]"
[[nodiscard]] QString toString(const QList<BiometricType> &types);

// A failure reported by the platform, with its code ("NotAvailable", "NotEnrolled",
// "LockedOut", "PermanentlyLockedOut", "UserCancel", ...) and an optional message.
class BiometricError : public std::runtime_error {
public:
    BiometricError(QString code, std::optional<QString> message = std::nullopt);

    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] const std::optional<QString> &message() const { return m_message; }

private:
    QString m_code;
    std::optional<QString> m_message;
};

// What the user sees while a biometric check waits: the reason, a hint that changes with the
// reader's answers, and Cancel.
class BiometricPrompt : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
public:
    using QObject::QObject;

    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] const QString &reason() const { return m_reason; }
    [[nodiscard]] const QString &hint() const { return m_hint; }

    void open(const QString &reason, const QString &hint);
    void setHint(const QString &hint);
    void close();

    // The user's Cancel: asks whoever runs the check to stop it.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();
    void cancelRequested();

private:
    bool m_active = false;
    QString m_reason;
    QString m_hint;
};

class BiometricAuthenticator {
public:
    virtual ~BiometricAuthenticator() = default;

    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    virtual QCoro::Task<QList<BiometricType>> availableBiometrics() = 0;
    // True when the user was recognised, false when not; throws BiometricError for the
    // platform's failures (cancelled, no reader, nothing enrolled, locked out).
    virtual QCoro::Task<bool> authenticate(QString localizedReason) = 0;

    [[nodiscard]] BiometricPrompt &prompt() { return m_prompt; }

private:
    BiometricPrompt m_prompt;
};

} // namespace vovedi
