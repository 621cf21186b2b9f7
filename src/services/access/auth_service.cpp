/*
 * Holds the unlock state and the stored PIN and biometric settings, and reports every change to
 * observers through notifyListeners(). A PIN goes through PinHasher into the secure store under
 * kUserPin and is checked against it the same way. The biometric path probes the authenticator,
 * asks for the camera when face unlock is offered, then runs the platform prompt. The constructor
 * starts loading the stored flags and probing biometrics without waiting, so observers see the
 * defaults until those finish. Every coroutine that touches members after a suspension holds a
 * QPointer to the service and checks it first, because the service may be destroyed while it
 * waits.
 */
#include "services/access/auth_service.h"

#include "core/logging.h"
#include "platform/permission_service.h"
#include "platform/secure_store.h"

#include <QPointer>

namespace vovedi {
namespace {

// The header's key names as QStrings, built once and shared by every store call.
const QString kUserPin = QString::fromLatin1(AuthService::kUserPinKey);
const QString kIsFirstTime = QString::fromLatin1(AuthService::kIsFirstTimeKey);
const QString kBiometricEnabled = QString::fromLatin1(AuthService::kBiometricEnabledKey);

// what() is read as UTF-8, so non-ASCII messages keep their characters in the log.
QString text(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void log(const QString &line)
{
    qCInfo(lcAuth).noquote() << line;
}

void logError(const QString &line)
{
    qCWarning(lcAuth).noquote() << line;
}

// The first kind found wins, in the same order as getBiometricTypeString(): a device offering
// fingerprint and face gets the fingerprint text, and an empty list gets the generic one.
QString promptReasonFor(const QList<BiometricType> &kinds)
{
    if (kinds.contains(BiometricType::fingerprint))
        return QStringLiteral("Please use your fingerprint to unlock Vovedi");
    if (kinds.contains(BiometricType::face))
        return QStringLiteral("Please use Face ID to unlock Vovedi");
    if (kinds.contains(BiometricType::iris))
        return QStringLiteral("Please use iris scan to unlock Vovedi");
    return QStringLiteral("Please authenticate to access Vovedi");
}

// What the unlock screen shows for a platform error; nullopt for the user's own cancel.
std::optional<QString> messageFor(const BiometricError &error)
{
    const QString &code = error.code();
    if (code == QLatin1String("NotAvailable"))
        return QStringLiteral("Biometric authentication is not available on this device.");
    if (code == QLatin1String("NotEnrolled"))
        return QStringLiteral("No biometric credentials enrolled. Please set up fingerprint or face "
                              "recognition in device settings.");
    if (code == QLatin1String("LockedOut"))
        return QStringLiteral("Biometric authentication is locked. Please unlock your device first.");
    if (code == QLatin1String("UserCancel"))
        return std::nullopt;
    if (code == QLatin1String("PermanentlyLockedOut"))
        return QStringLiteral("Biometric authentication is permanently locked. Please use PIN.");
    // Any code not listed above falls back to this text, and a platform error without a message
    // reads "Biometric authentication error: Unknown error".
    return QStringLiteral("Biometric authentication error: ")
            + error.message().value_or(QStringLiteral("Unknown error"));
}

} // namespace

// Both calls start coroutines that the constructor does not wait for; until the store and the
// authenticator answer, isFirstTime stays true and biometrics stay off and unavailable.
AuthService::AuthService(SecureStore &secureStore, BiometricAuthenticator &biometrics,
        PermissionService &permissions, PinHasher hasher, QObject *parent)
    : Observable(parent),
      m_secureStore(secureStore),
      m_biometrics(biometrics),
      m_permissions(permissions),
      m_hasher(hasher)
{
    _loadSettings();
    _checkBiometricAvailability();
}

QCoro::Task<void> AuthService::initialize(BiometricAuthenticator &biometrics)
{
    (void)co_await biometrics.isDeviceSupported();
}

QCoro::Task<void> AuthService::_loadSettings()
{
    // QPointer becomes null when the service is destroyed, so each check after a co_await stops
    // before a freed member is touched.
    QPointer<AuthService> self(this);
    try {
        const std::optional<QString> biometricEnabled = co_await m_secureStore.read(kBiometricEnabled);
        if (!self)
            co_return;
        // Only the exact text "true" turns biometrics on; a missing key or any other text leaves
        // them off.
        m_isBiometricEnabled = biometricEnabled == QStringLiteral("true");
        const std::optional<QString> firstTime = co_await m_secureStore.read(kIsFirstTime);
        if (!self)
            co_return;
        // The opposite default applies here: a missing key or anything but the exact text "false"
        // keeps first use, so an empty store counts as a new user.
        m_isFirstTime = firstTime != QStringLiteral("false");
        // The PIN itself stays in the store: only its hash exists, and it is read when needed.
    } catch (const std::exception &error) {
        logError(QStringLiteral("Error loading settings: ") + text(error));
    }
    // Listeners are told even after a failed read, so they learn that loading has ended with the
    // defaults in place.
    if (self)
        notifyListeners();
}

QCoro::Task<void> AuthService::_checkBiometricAvailability()
{
    QPointer<AuthService> self(this);
    // Captures by reference and touches members, so it is only called after self was checked. An
    // empty line marks the service unavailable without a log line, as the catch below does after
    // logging its own message.
    auto unavailable = [&](const QString &line) {
        if (!line.isEmpty())
            log(line);
        m_isBiometricAvailable = false;
        notifyListeners();
    };
    try {
        // Three probes run in order, and each can end the check: the device has no support,
        // biometrics cannot be checked now, or the list of kinds is empty.
        const bool supported = co_await m_biometrics.isDeviceSupported();
        if (!self)
            co_return;
        if (!supported) {
            unavailable(QStringLiteral("Device does not support biometrics"));
            co_return;
        }
        const bool canCheck = co_await m_biometrics.canCheckBiometrics();
        if (!self)
            co_return;
        if (!canCheck) {
            unavailable(QStringLiteral("Biometrics not available"));
            co_return;
        }
        QList<BiometricType> kinds = co_await m_biometrics.availableBiometrics();
        if (!self)
            co_return;
        if (kinds.isEmpty()) {
            unavailable(QStringLiteral("No biometrics available"));
            co_return;
        }
        // Reached only with a non-empty list, so isBiometricAvailable set to true always comes
        // with at least one kind.
        m_availableBiometrics = std::move(kinds);
        m_isBiometricAvailable = true;
        notifyListeners();
    } catch (const std::exception &error) {
        // The exception may arrive after the service was destroyed, so both the log line and the
        // lambda wait for this check.
        if (self) {
            logError(QStringLiteral("Error checking biometric availability: ") + text(error));
            unavailable({});
        }
    }
}

// The coroutines below reach the store, the authenticator and the permissions through local
// references: those outlive the service, while `this` is only touched after checking `self`.

QCoro::Task<bool> AuthService::setPin(QString pin)
{
    QPointer<AuthService> self(this);
    // Local copies let the coroutine hash and write even if the service is destroyed meanwhile;
    // the hasher is copied by value, so its limits do not depend on this.
    SecureStore &store = m_secureStore;
    const PinHasher hasher = m_hasher;
    try {
        // Hashing runs on a worker thread with a fresh salt, so setting the same PIN twice stores
        // two different texts that both verify.
        const QString hash = co_await hasher.hash(std::move(pin));
        co_await store.write(kUserPin, hash);
        // The first-use flag is written only after the hash is stored, so a failed PIN write
        // leaves the user in first use.
        if (self && m_isFirstTime) {
            co_await store.write(kIsFirstTime, QStringLiteral("false"));
            if (self)
                m_isFirstTime = false;
        }
        if (self) {
            m_lastSetPinError.clear();
            notifyListeners();
        }
        co_return true;
    } catch (const std::exception &error) {
        // Logging touches no member, so it runs whether or not the service still exists; the
        // message is kept for lastSetPinError() only while it does.
        logError(QStringLiteral("Error setting PIN: ") + text(error));
        if (self)
            m_lastSetPinError = text(error);
    }
    co_return false;
}

QCoro::Task<bool> AuthService::_matchesStoredPin(QString pin)
{
    const PinHasher hasher = m_hasher;
    // Without a stored hash, any PIN fails and no hashing is done. A store read error propagates
    // to the caller, which logs it.
    const std::optional<QString> stored = co_await m_secureStore.read(kUserPin);
    if (!stored)
        co_return false;
    // verify() runs off the UI thread and answers false for a malformed stored text rather than
    // throwing.
    co_return co_await hasher.verify(*stored, std::move(pin));
}

QCoro::Task<bool> AuthService::authenticateWithPin(QString pin)
{
    QPointer<AuthService> self(this);
    try {
        const bool matches = co_await _matchesStoredPin(std::move(pin));
        // A wrong PIN changes nothing and notifies no one; only a match, with the service still
        // alive, unlocks.
        if (!matches || !self)
            co_return false;
        m_isAuthenticated = true;
        notifyListeners();
        co_return true;
    } catch (const std::exception &error) {
        logError(QStringLiteral("PIN authentication error: ") + text(error));
    }
    co_return false;
}

QCoro::Task<bool> AuthService::verifyPin(QString pin)
{
    try {
        // Runs the same check as authenticateWithPin() but touches no state, so a store error only
        // turns into false and a log line.
        co_return co_await _matchesStoredPin(std::move(pin));
    } catch (const std::exception &error) {
        logError(QStringLiteral("PIN verification error: ") + text(error));
    }
    co_return false;
}

QCoro::Task<bool> AuthService::requestBiometricPermission()
{
    // Only these local references are used and no member state, so this coroutine needs no self
    // check.
    BiometricAuthenticator &biometrics = m_biometrics;
    PermissionService &permissions = m_permissions;
    try {
        log(QStringLiteral("=== BIOMETRIC PERMISSION CHECK ==="));
        // Probes the device afresh rather than reading the cached flags, so the answer reflects
        // the device now and not as it was at start.
        const bool supported = co_await biometrics.isDeviceSupported();
        log(QStringLiteral("Device supports biometrics: ") + yesNo(supported));
        if (!supported) {
            log(QStringLiteral("❌ Device does not support biometrics"));
            co_return false;
        }
        const bool canCheck = co_await biometrics.canCheckBiometrics();
        log(QStringLiteral("Can check biometrics: ") + yesNo(canCheck));
        if (!canCheck) {
            log(QStringLiteral("❌ Biometrics not available"));
            co_return false;
        }
        const QList<BiometricType> kinds = co_await biometrics.availableBiometrics();
        log(QStringLiteral("Available biometrics: ") + toString(kinds));
        if (kinds.isEmpty()) {
            log(QStringLiteral("❌ No biometrics available"));
            co_return false;
        }
        // The camera is asked for only when face unlock is among the kinds, and any status other
        // than denied lets the check pass.
        if (kinds.contains(BiometricType::face)) {
            log(QStringLiteral("Face ID detected, requesting camera permission..."));
            const PermissionStatus status = co_await permissions.request(Permission::camera);
            log(QStringLiteral("Camera permission status: ") + toString(status));
            if (status == PermissionStatus::denied) {
                log(QStringLiteral("❌ Camera permission denied for face ID"));
                co_return false;
            }
        }
        log(QStringLiteral("✅ Biometric permission check passed"));
        co_return true;
    } catch (const std::exception &error) {
        logError(QStringLiteral("❌ Error requesting biometric permission: ") + text(error));
    }
    co_return false;
}

QCoro::Task<bool> AuthService::enableBiometric()
{
    QPointer<AuthService> self(this);
    SecureStore &store = m_secureStore;
    try {
        // Permission is checked before anything is stored; a refusal, or a service destroyed
        // meanwhile, leaves the flag off.
        if (!co_await requestBiometricPermission() || !self)
            co_return false;
        // Stored first: a flag that could not be saved is not switched on.
        co_await store.write(kBiometricEnabled, QStringLiteral("true"));
        if (!self)
            co_return false;
        m_isBiometricEnabled = true;
        notifyListeners();
        co_return true;
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<bool> AuthService::authenticateWithBiometric()
{
    QPointer<AuthService> self(this);
    BiometricAuthenticator &biometrics = m_biometrics;
    try {
        log(QStringLiteral("=== BIOMETRIC AUTHENTICATION ==="));
        log(QStringLiteral("Starting biometric authentication..."));
        // Read before the first co_await, while the service is known to exist. It reflects the
        // last probe, so until refreshBiometricAvailability() runs, a device that gained
        // biometrics later still fails here.
        if (!m_isBiometricAvailable) {
            log(QStringLiteral("❌ Biometrics not available"));
            co_return false;
        }
        log(QStringLiteral("Requesting biometric permission..."));
        if (!co_await requestBiometricPermission() || !self) {
            log(QStringLiteral("❌ Biometric permission not granted"));
            co_return false;
        }
        log(QStringLiteral("Checking biometric availability..."));
        // Checked again against the device rather than the cache, just before the prompt.
        if (!co_await biometrics.canCheckBiometrics()) {
            log(QStringLiteral("❌ Biometrics not available after permission check"));
            co_return false;
        }
        const QList<BiometricType> kinds = co_await biometrics.availableBiometrics();
        if (kinds.isEmpty()) {
            log(QStringLiteral("❌ No biometrics available after permission check"));
            co_return false;
        }
        log(QStringLiteral("✅ Available biometrics: ") + toString(kinds));
        const QString reason = promptReasonFor(kinds);
        log(QStringLiteral("Authentication reason: ") + reason);
        log(QStringLiteral("Starting authentication prompt..."));
        // The steps below touch members, so the service must still exist. The old message is
        // cleared so that a failure sets a new one and a success leaves none.
        if (!self)
            co_return false;
        m_lastBiometricError.reset();

        bool recognised = false;
        std::optional<BiometricError> platformError;
        std::optional<QString> otherError;
        // BiometricError must be caught before std::exception: it is one, since it is handed to
        // text(), so the general handler would otherwise take it and lose its code for
        // messageFor().
        try {
            recognised = co_await biometrics.authenticate(reason);
            log(QStringLiteral("Authentication result: ") + yesNo(recognised));
            log(QStringLiteral("Authentication completed without exception"));
        } catch (const BiometricError &error) {
            platformError = error;
        } catch (const std::exception &error) {
            otherError = text(error);
        }
        // The prompt can wait on the user for a long time, and nothing below may run on a
        // destroyed service.
        if (!self)
            co_return false;

        if (platformError || otherError) {
            const QString details = platformError ? text(*platformError) : *otherError;
            logError(QStringLiteral("❌ Authentication prompt error: ") + details);
            logError(QStringLiteral("Error type: ")
                    + (platformError ? QStringLiteral("BiometricError") : QStringLiteral("Exception")));
            logError(QStringLiteral("Error details: ") + details);
            // A platform error goes through messageFor(), so a UserCancel code leaves no message;
            // any other exception gets the generic prefix with its text.
            m_lastBiometricError = platformError
                    ? messageFor(*platformError)
                    : std::optional<QString>(QStringLiteral("Biometric authentication failed: ") + details);
            co_return false;
        }
        if (recognised) {
            m_isAuthenticated = true;
            m_lastBiometricError.reset();
            notifyListeners();
            log(QStringLiteral("✅ Biometric authentication successful"));
            co_return true;
        }
        // A plain false from the prompt, without an exception, still leaves a message for the
        // unlock screen, unlike a UserCancel error.
        m_lastBiometricError = QStringLiteral("Authentication cancelled or failed. Please try again.");
        log(QStringLiteral(
                "❌ Biometric authentication failed - user may have cancelled or authentication failed"));
        log(QStringLiteral("This usually means:"));
        log(QStringLiteral("1. User cancelled the biometric prompt"));
        log(QStringLiteral("2. Wrong fingerprint/face was used"));
        log(QStringLiteral("3. Authentication was denied by the system"));
        co_return false;
    } catch (const std::exception &error) {
        logError(QStringLiteral("❌ Biometric authentication error: ") + text(error));
    }
    co_return false;
}

QCoro::Task<bool> AuthService::checkBiometricAvailable()
{
    // Returns the cached answer of the last probe and makes no device call.
    co_return m_isBiometricAvailable;
}

QCoro::Task<void> AuthService::refreshBiometricAvailability()
{
    co_await _checkBiometricAvailability();
}

QString AuthService::getBiometricTypeString() const
{
    // Uses the same priority as the prompt text, fingerprint before face before iris, and the
    // generic name when no kind was found.
    if (m_availableBiometrics.contains(BiometricType::fingerprint))
        return QStringLiteral("Fingerprint");
    if (m_availableBiometrics.contains(BiometricType::face))
        return QStringLiteral("Face ID");
    if (m_availableBiometrics.contains(BiometricType::iris))
        return QStringLiteral("Iris Scan");
    return QStringLiteral("Biometric");
}

void AuthService::logout()
{
    // Only the unlock is dropped; the stored PIN, the first-use flag and the biometric preference
    // stay, so the next unlock uses them again.
    m_isAuthenticated = false;
    notifyListeners();
}

} // namespace vovedi
