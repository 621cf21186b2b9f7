#pragma once

// Keeps the application locked until the user proves who they are, with the PIN or with the
// platform's biometric unlock. Owns the PIN (as an Argon2id hash, never in the clear) and the
// biometric preference in the secure store, knows whether a PIN exists yet (first use),
// probes which biometric kinds the device offers, and runs the biometric prompt. The access
// gate chooses the screen from isAuthenticated and isFirstTime.

#include "core/observable.h"
#include "platform/biometric_authenticator.h"
#include "services/access/pin_hasher.h"

#include <QCoroTask>
#include <QList>
#include <QtQmlIntegration>

#include <optional>

namespace vovedi {

class PermissionService;
class SecureStore;

class AuthService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(bool isFirstTime READ isFirstTime NOTIFY changed)
    Q_PROPERTY(bool isBiometricEnabled READ isBiometricEnabled NOTIFY changed)
    Q_PROPERTY(bool isBiometricAvailable READ isBiometricAvailable NOTIFY changed)
    Q_PROPERTY(QString biometricTypeString READ getBiometricTypeString NOTIFY changed)
public:
    static constexpr auto kUserPinKey = "user_pin";
    static constexpr auto kIsFirstTimeKey = "is_first_time";
    static constexpr auto kBiometricEnabledKey = "biometric_enabled";

    AuthService(SecureStore &secureStore, BiometricAuthenticator &biometrics, PermissionService &permissions,
            PinHasher hasher = PinHasher(), QObject *parent = nullptr);

    // Start-up's one question to the platform's biometrics (it wakes the service up); the
    // answer is not kept.
    static QCoro::Task<void> initialize(BiometricAuthenticator &biometrics);

    [[nodiscard]] bool isAuthenticated() const { return m_isAuthenticated; }
    [[nodiscard]] bool isFirstTime() const { return m_isFirstTime; }
    [[nodiscard]] bool isBiometricEnabled() const { return m_isBiometricEnabled; }
    [[nodiscard]] bool isBiometricAvailable() const { return m_isBiometricAvailable; }
    [[nodiscard]] const QList<BiometricType> &availableBiometrics() const { return m_availableBiometrics; }
    // The message of the last failed biometric attempt; nullopt after a success or a cancel.
    [[nodiscard]] const std::optional<QString> &lastBiometricError() const { return m_lastBiometricError; }

    // Stores the PIN's hash and leaves first use. Does not unlock. False (and a log line)
    // when the PIN could not be stored.
    QCoro::Task<bool> setPin(QString pin);
    // Why the last setPin() failed; empty after a success.
    [[nodiscard]] QString lastSetPinError() const { return m_lastSetPinError; }
    // Unlocks when the PIN matches the stored one.
    QCoro::Task<bool> authenticateWithPin(QString pin);
    // Whether the PIN matches the stored one, changing nothing (the PIN change dialog's check
    // of the current PIN).
    QCoro::Task<bool> verifyPin(QString pin);
    QCoro::Task<bool> enableBiometric();
    QCoro::Task<bool> requestBiometricPermission();
    QCoro::Task<bool> authenticateWithBiometric();
    QCoro::Task<bool> checkBiometricAvailable();
    QCoro::Task<void> refreshBiometricAvailability();
    [[nodiscard]] QString getBiometricTypeString() const;
    Q_INVOKABLE void logout();

private:
    QCoro::Task<void> _loadSettings();
    QCoro::Task<void> _checkBiometricAvailability();
    // The stored hash compared with the PIN; throws when the store cannot be read.
    QCoro::Task<bool> _matchesStoredPin(QString pin);

    SecureStore &m_secureStore;
    BiometricAuthenticator &m_biometrics;
    PermissionService &m_permissions;
    PinHasher m_hasher;

    bool m_isAuthenticated = false;
    bool m_isBiometricEnabled = false;
    bool m_isBiometricAvailable = false;
    QList<BiometricType> m_availableBiometrics;
    bool m_isFirstTime = true;
    std::optional<QString> m_lastBiometricError;
    QString m_lastSetPinError;
};

} // namespace vovedi
