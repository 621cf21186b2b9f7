/*
 * Unit tests of AuthService over a fake secure store, a fake biometric authenticator and a fake
 * permission service, with every log line captured. Each test builds a service through makeService
 * with the cheapest hashing and takes the results of its coroutines with run. The tests cover the
 * stored flags and PIN hashing, store failures, how the biometric probe decides availability, how
 * prompts end, and tasks that outlive the service.
 */
#include "platform/file_secure_store.h"
#include "services/access/auth_service.h"

#include "coro.h"
#include "fake_biometric_authenticator.h"
#include "fake_permission_service.h"
#include "fake_secure_store.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sodium.h>

using vovedi::AuthService;
using vovedi::BiometricType;
using vovedi::PermissionStatus;
using vovedi::PinHasher;
using vovedi::test::run;

namespace {

const QString kPin = QString::fromLatin1(AuthService::kUserPinKey);
const QString kFirstTime = QString::fromLatin1(AuthService::kIsFirstTimeKey);
const QString kBiometric = QString::fromLatin1(AuthService::kBiometricEnabledKey);

// The fakes and the log capture belong to the fixture and outlive each service, so a test can
// change a fake between constructing a service and calling it.
struct AuthFixture : ::testing::Test {
    vovedi::test::FakeSecureStore store;
    vovedi::test::FakeBiometricAuthenticator biometrics;
    vovedi::test::FakePermissionService permissions;
    vovedi::test::LogCapture log;

    std::unique_ptr<AuthService> makeService(vovedi::SecureStore *secureStore = nullptr)
    {
        // A null argument selects the fixture's fake store; the test with the file store passes
        // its own.
        return std::make_unique<AuthService>(secureStore ? *secureStore : store, biometrics, permissions,
                PinHasher(PinHasher::Limits::minimalForTestsOnly()));
    }

    // A service that has left first use with `pin`, and a store that remembers no writes.
    std::unique_ptr<AuthService> lockedService(const QString &pin)
    {
        auto service = makeService();
        EXPECT_TRUE(run(service->setPin(pin)));
        // Clearing the written keys after setup lets a test assert that unlocking and checking
        // write nothing.
        store.writtenKeys.clear();
        return service;
    }
};

} // namespace

TEST_F(AuthFixture, StoredFlagsDecideFirstUseAndBiometricPreference)
{
    struct Case {
        const char *name;
        std::optional<QString> firstTime;
        std::optional<QString> biometricEnabled;
        bool isFirstTime;
        bool isBiometricEnabled;
    };
    // Only the exact lowercase "false" ends first use, so "FALSE" still counts as first time. Only
    // "true" turns biometrics on, so "yes" leaves them off.
    const Case cases[] = {
            {"fresh installation", std::nullopt, std::nullopt, true, false},
            {"PIN set", QStringLiteral("false"), std::nullopt, false, false},
            {"first time says true", QStringLiteral("true"), std::nullopt, true, false},
            {"first time in capitals", QStringLiteral("FALSE"), std::nullopt, true, false},
            {"biometrics enabled", QStringLiteral("false"), QStringLiteral("true"), false, true},
            {"biometric flag not true", QStringLiteral("false"), QStringLiteral("yes"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.values.clear();
        if (c.firstTime)
            store.values.insert(kFirstTime, *c.firstTime);
        if (c.biometricEnabled)
            store.values.insert(kBiometric, *c.biometricEnabled);
        auto service = makeService();
        EXPECT_EQ(service->isFirstTime(), c.isFirstTime);
        EXPECT_EQ(service->isBiometricEnabled(), c.isBiometricEnabled);
        EXPECT_FALSE(service->isAuthenticated());
    }
}

TEST_F(AuthFixture, UnreadableStoreKeepsFirstUseAndLogs)
{
    store.values.insert(kFirstTime, QStringLiteral("false"));
    // With reads failing, the stored "false" is never seen, so the service stays in first use and
    // logs the fake's error text.
    store.failReads = true;
    auto service = makeService();
    EXPECT_TRUE(service->isFirstTime());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading settings: the keyring is locked"))) << log.dump();
}

TEST_F(AuthFixture, SetPinStoresOnlyAHashLeavesFirstUseAndDoesNotUnlock)
{
    auto service = makeService();
    QSignalSpy changed(service.get(), &vovedi::Observable::changed);

    EXPECT_TRUE(run(service->setPin(QStringLiteral("482913"))));

    const QString stored = store.values.value(kPin);
    // The stored value must be an Argon2id hash string, with the clear PIN found neither in the
    // store nor in the log.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("482913")));
    EXPECT_EQ(store.values.value(kFirstTime), QStringLiteral("false"));
    EXPECT_FALSE(service->isFirstTime());
    EXPECT_FALSE(service->isAuthenticated());
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("482913"))) << log.dump();

    // A later change of PIN writes only the PIN.
    store.writtenKeys.clear();
    EXPECT_TRUE(run(service->setPin(QStringLiteral("1357"))));
    // The first-use flag is already "false", so a second setPin writes only the PIN key.
    EXPECT_EQ(store.writtenKeys, QStringList {kPin});
}

TEST_F(AuthFixture, PinUnlocksOnlyOnAnExactMatchAndNeverWrites)
{
    auto service = lockedService(QStringLiteral("2468"));
    // The wrong candidates are one digit off, a prefix, an extension, a leading space and an empty
    // string.
    for (const char *wrong : {"2469", "246", "24680", " 2468", ""}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(run(service->authenticateWithPin(QString::fromLatin1(wrong))));
        EXPECT_FALSE(service->isAuthenticated());
    }
    EXPECT_TRUE(run(service->verifyPin(QStringLiteral("2468"))));
    EXPECT_FALSE(service->isAuthenticated()) << "verifying is not unlocking";

    EXPECT_TRUE(run(service->authenticateWithPin(QStringLiteral("2468"))));
    EXPECT_TRUE(service->isAuthenticated());
    EXPECT_TRUE(store.writtenKeys.isEmpty());
}

TEST_F(AuthFixture, WithoutAStoredPinEveryPinIsRefused)
{
    // First use has ended but no PIN key exists, so every candidate, the empty one included, must
    // fail without writing anything.
    store.values.insert(kFirstTime, QStringLiteral("false"));
    auto service = makeService();
    for (const char *pin : {"0000", "1234", ""})
        EXPECT_FALSE(run(service->authenticateWithPin(QString::fromLatin1(pin))));
    EXPECT_FALSE(service->isAuthenticated());
    EXPECT_TRUE(store.writtenKeys.isEmpty());
}

TEST_F(AuthFixture, StoreFailuresAreLoggedAndNeverUnlock)
{
    auto service = makeService();
    // A failed write keeps the service in first use. The later read failure is logged under its
    // own message, and neither failure unlocks.
    store.failWrites = true;
    EXPECT_FALSE(run(service->setPin(QStringLiteral("1234"))));
    EXPECT_TRUE(service->isFirstTime());
    EXPECT_TRUE(log.contains(QStringLiteral("Error setting PIN: the keyring refused the write")))
            << log.dump();

    store.failReads = true;
    EXPECT_FALSE(run(service->authenticateWithPin(QStringLiteral("1234"))));
    EXPECT_FALSE(service->isAuthenticated());
    EXPECT_TRUE(log.contains(QStringLiteral("PIN authentication error: the keyring is locked")))
            << log.dump();
}

TEST_F(AuthFixture, ClearPinReachesNeitherTheStoreFileNorTheLog)
{
    vovedi::test::TempData data;
    // A real file store in a temporary directory checks what actually lands on disk, after one
    // near-miss PIN and one correct PIN.
    vovedi::FileSecureStore file(data.file(QStringLiteral("secure_store.json")));
    auto service = makeService(&file);
    ASSERT_TRUE(run(service->setPin(QStringLiteral("918273"))));
    EXPECT_FALSE(run(service->authenticateWithPin(QStringLiteral("918274"))));
    EXPECT_TRUE(run(service->authenticateWithPin(QStringLiteral("918273"))));

    QFile stored(file.filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray contents = stored.readAll();
    EXPECT_TRUE(contents.contains("$argon2id$"));
    EXPECT_FALSE(contents.contains("918273"));
    EXPECT_FALSE(log.contains(QStringLiteral("918273"))) << log.dump();
}

TEST(PinHasher, DefaultsToLibsodiumsInteractiveArgon2id)
{
    const PinHasher hasher;
    // The default limits are libsodium's interactive ones; the encoded hash shows them as memory
    // in KiB and the number of passes. The hash also carries a fresh salt each time, and verify
    // rejects a clear PIN given in place of a hash.
    EXPECT_EQ(hasher.limits().opsLimit, crypto_pwhash_OPSLIMIT_INTERACTIVE);
    EXPECT_EQ(hasher.limits().memLimit, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    const QString hash = run(hasher.hash(QStringLiteral("2468")));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,"))) << hash.toStdString();
    EXPECT_NE(hash, run(hasher.hash(QStringLiteral("2468")))) << "every hash has its own salt";
    EXPECT_TRUE(run(hasher.verify(hash, QStringLiteral("2468"))));
    EXPECT_FALSE(run(hasher.verify(QStringLiteral("2468"), QStringLiteral("2468"))))
            << "a clear PIN is no hash";
}

TEST_F(AuthFixture, ProbeFindsBiometricsOnlyWhenEveryStepAnswers)
{
    struct Case {
        const char *name;
        bool supported;
        bool canCheck;
        QList<BiometricType> kinds;
        bool throws;
        bool available;
        const char *line;
    };
    // The constructor probes at once and checkBiometricAvailable probes again with the same
    // result. Only the last case passes every step; a throwing probe is logged with the fake's
    // message.
    const Case cases[] = {
            {"unsupported", false, true, {BiometricType::fingerprint}, false, false,
                    "Device does not support biometrics"},
            {"cannot check", true, false, {BiometricType::fingerprint}, false, false,
                    "Biometrics not available"},
            {"nothing enrolled", true, true, {}, false, false, "No biometrics available"},
            {"failing service", true, true, {}, true, false,
                    "Error checking biometric availability: the biometric service crashed"},
            {"fingerprint", true, true, {BiometricType::fingerprint}, false, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        biometrics.supported = c.supported;
        biometrics.canCheck = c.canCheck;
        biometrics.kinds = c.kinds;
        biometrics.probeThrows = c.throws;
        auto service = makeService();
        EXPECT_EQ(service->isBiometricAvailable(), c.available);
        EXPECT_EQ(run(service->checkBiometricAvailable()), c.available);
        if (c.line) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.line))) << log.dump();
        }
    }
}

TEST_F(AuthFixture, TypeStringAndPromptReasonFollowTheFirstKindInFixedOrder)
{
    using enum BiometricType;
    struct Case {
        QList<BiometricType> kinds;
        const char *typeString;
        const char *reason;
    };
    // Fingerprint is chosen over face, face over iris, and iris over the rest, whatever the list
    // order. A list holding only weak or strong gets the generic label and reason.
    const Case cases[] = {
            {{face, fingerprint}, "Fingerprint", "Please use your fingerprint to unlock Vovedi"},
            {{iris, face}, "Face ID", "Please use Face ID to unlock Vovedi"},
            {{weak, iris}, "Iris Scan", "Please use iris scan to unlock Vovedi"},
            {{strong}, "Biometric", "Please authenticate to access Vovedi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typeString);
        biometrics.kinds = c.kinds;
        auto service = makeService();
        EXPECT_EQ(service->getBiometricTypeString(), QString::fromLatin1(c.typeString));
        EXPECT_TRUE(run(service->authenticateWithBiometric()));
        EXPECT_EQ(biometrics.lastReason, QString::fromLatin1(c.reason));
    }
}

TEST_F(AuthFixture, FaceOnlyDeviceAsksForTheCameraAndOnlyADenialStopsIt)
{
    biometrics.kinds = {BiometricType::face};
    struct Case {
        PermissionStatus camera;
        bool passes;
    };
    // Only a plain denial blocks a face-only device; permanentlyDenied, restricted and limited
    // still pass. Each service asks for the camera exactly once per permission request.
    const Case cases[] = {{PermissionStatus::denied, false}, {PermissionStatus::permanentlyDenied, true},
            {PermissionStatus::restricted, true}, {PermissionStatus::limited, true},
            {PermissionStatus::granted, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(vovedi::toString(c.camera).toStdString());
        permissions.camera = c.camera;
        permissions.cameraRequests = 0;
        store.values.clear();
        biometrics.promptCount = 0;
        auto service = makeService();
        EXPECT_EQ(run(service->requestBiometricPermission()), c.passes);
        EXPECT_EQ(permissions.cameraRequests, 1);
        EXPECT_EQ(run(service->enableBiometric()), c.passes);
        EXPECT_EQ(service->isBiometricEnabled(), c.passes);
        EXPECT_EQ(store.values.contains(kBiometric), c.passes);
        EXPECT_EQ(run(service->authenticateWithBiometric()), c.passes);
        EXPECT_EQ(biometrics.promptCount, c.passes ? 1 : 0);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Camera permission denied for face ID"))) << log.dump();

    // A fingerprint device never asks for the camera.
    biometrics.kinds = {BiometricType::fingerprint};
    permissions.cameraRequests = 0;
    EXPECT_TRUE(run(makeService()->requestBiometricPermission()));
    EXPECT_EQ(permissions.cameraRequests, 0) << "only face needs the camera";
}

TEST_F(AuthFixture, EnableBiometricStoresTheFlagAndAFailedWriteLeavesItOff)
{
    auto service = makeService();
    EXPECT_TRUE(run(service->enableBiometric()));
    EXPECT_TRUE(service->isBiometricEnabled());
    EXPECT_EQ(store.values.value(kBiometric), QStringLiteral("true"));

    store.values.clear();
    auto another = makeService();
    // A failed write must also leave the in-memory flag off, not only the store.
    store.failWrites = true;
    EXPECT_FALSE(run(another->enableBiometric()));
    EXPECT_FALSE(another->isBiometricEnabled());
}

TEST_F(AuthFixture, EveryWayAPromptEndsSetsItsMessage)
{
    struct Case {
        const char *outcome;
        const char *errorMessage;
        std::optional<QString> lastError;
    };
    // Each fake outcome maps to one message. A user cancel leaves no message. AlreadyInUse passes
    // the fake's text through, and any other error code gets "Unknown error". A thrown exception
    // is reported with its own text.
    const Case cases[] = {
            {"noMatch", "", QStringLiteral("Authentication cancelled or failed. Please try again.")},
            {"error:NotAvailable", "",
                    QStringLiteral("Biometric authentication is not available on this device.")},
            {"error:NotEnrolled", "",
                    QStringLiteral("No biometric credentials enrolled. Please set up fingerprint or face "
                                   "recognition in device settings.")},
            {"error:LockedOut", "",
                    QStringLiteral("Biometric authentication is locked. Please unlock your device first.")},
            {"error:UserCancel", "", std::nullopt},
            {"error:PermanentlyLockedOut", "",
                    QStringLiteral("Biometric authentication is permanently locked. Please use PIN.")},
            {"error:AlreadyInUse", "The reader is busy",
                    QStringLiteral("Biometric authentication error: The reader is busy")},
            {"error:OtherOperatingSystem", "",
                    QStringLiteral("Biometric authentication error: Unknown error")},
            {"exception", "",
                    QStringLiteral("Biometric authentication failed: the reader stopped answering")},
    };
    // One service serves every case, so each failure overwrites the previous message. The final
    // match must clear the error.
    auto service = makeService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outcome);
        biometrics.outcome = QString::fromLatin1(c.outcome);
        biometrics.errorMessage = QString::fromLatin1(c.errorMessage);
        QSignalSpy changed(service.get(), &vovedi::Observable::changed);
        EXPECT_FALSE(run(service->authenticateWithBiometric()));
        EXPECT_FALSE(service->isAuthenticated());
        EXPECT_EQ(service->lastBiometricError(), c.lastError);
        EXPECT_EQ(changed.count(), 0) << "a failure is read, not announced";
    }

    biometrics.outcome = QStringLiteral("match");
    EXPECT_TRUE(run(service->authenticateWithBiometric()));
    EXPECT_TRUE(service->isAuthenticated());
    EXPECT_EQ(service->lastBiometricError(), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Biometric authentication successful"))) << log.dump();
}

TEST_F(AuthFixture, NoPromptWhileTheLastProbeFoundNothing)
{
    // Availability is taken from the probe at construction, so changing the fake afterwards has no
    // effect until refreshBiometricAvailability probes again.
    biometrics.canCheck = false;
    auto service = makeService();
    biometrics.canCheck = true; // the device changed, but nobody probed again
    EXPECT_FALSE(run(service->authenticateWithBiometric()));
    EXPECT_EQ(biometrics.promptCount, 0);

    run(service->refreshBiometricAvailability());
    EXPECT_TRUE(run(service->authenticateWithBiometric()));
    EXPECT_EQ(biometrics.promptCount, 1);
}

TEST_F(AuthFixture, LogoutLocksAndKeepsTheStoredSettings)
{
    auto service = lockedService(QStringLiteral("2468"));
    ASSERT_TRUE(run(service->enableBiometric()));
    ASSERT_TRUE(run(service->authenticateWithBiometric()));
    // Logout only clears the in-memory unlock, so the stored values must be identical afterwards.
    const auto before = store.values;

    service->logout();

    EXPECT_FALSE(service->isAuthenticated());
    EXPECT_FALSE(service->isFirstTime());
    EXPECT_TRUE(service->isBiometricEnabled());
    EXPECT_EQ(store.values, before);
}

TEST_F(AuthFixture, OperationsOutlivingTheServiceNeverTouchItAgain)
{
    auto service = makeService();
    // Both tasks are started before the service is destroyed. The prompt resolved afterwards must
    // report failure, while the hash finished on the pool still reaches the fixture's store.
    QCoro::Task<bool> setting = service->setPin(QStringLiteral("2468")); // now hashing on a pool thread
    biometrics.outcome = QStringLiteral("pending");
    QCoro::Task<bool> prompting = service->authenticateWithBiometric(); // now waiting for a finger

    service.reset();
    biometrics.resolve(QStringLiteral("match"));

    EXPECT_FALSE(run(std::move(prompting)));
    EXPECT_TRUE(run(std::move(setting))) << "the PIN still reaches the store";
    EXPECT_TRUE(store.values.value(kPin).startsWith(QStringLiteral("$argon2id$")));
}
