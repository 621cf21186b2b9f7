// The fprintd client against a mock fprintd on a private bus posing as the system bus
// (run through run-with-fprintd-mock.sh).

#include "platform/fprintd_authenticator.h"

#include "coro.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

using vovedi::BiometricError;
using vovedi::BiometricType;
using vovedi::FprintdAuthenticator;
using vovedi::test::run;

namespace {

// These are the fprintd mock's bus name, its manager and first device paths, the device interface
// and the mock's control interface.
const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManager = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kDevice = QStringLiteral("/net/reactivated/Fprint/Device/0");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// The mock sits on the system bus, as fprintd does. Each control call blocks until it replies, and
// an error reply is a non-fatal failure.
QDBusMessage callMock(const QString &path, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kMock, method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    return reply;
}

// How often the mock reader was called with `method` (its log is a(tav): time, arguments).
int callsOf(const QString &method)
{
    // GetMethodCalls returns the reader's log of calls to `method`; the loop below only counts its
    // entries.
    const QDBusMessage reply = callMock(kDevice, QStringLiteral("GetMethodCalls"), {method});
    const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 time = 0;
        QVariantList arguments;
        calls.beginStructure();
        calls >> time >> arguments;
        calls.endStructure();
        ++count;
    }
    calls.endArray();
    return count;
}

struct FprintdFixture : ::testing::Test {
    // Each test gets a fresh authenticator, so no prompt state carries over between tests.
    FprintdAuthenticator authenticator;

    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("VOVEDI_FPRINTD_TEMPLATE"))
            GTEST_SKIP() << "needs the mock fprintd: run through run-with-fprintd-mock.sh";
        // Each test starts with a present reader, one enrolled finger and an empty call log. Tests
        // that need other conditions change them after SetUp.
        callMock(kManager, QStringLiteral("SetDevicePresent"), {true});
        callMock(kManager, QStringLiteral("SetEnrolledFingers"),
                {QStringList {QStringLiteral("right-index-finger")}});
        callMock(kDevice, QStringLiteral("ClearCalls"));
    }

    // fprintd's answer to the running verification, sent by the mock (the service itself).
    static void answer(const QString &result, bool done)
    {
        // The VerifyStatus signature sb carries the result string and whether the verification is
        // finished.
        callMock(kDevice, QStringLiteral("EmitSignal"),
                {kDeviceInterface, QStringLiteral("VerifyStatus"), QStringLiteral("sb"),
                        QVariantList {QVariant::fromValue(QDBusVariant(result)),
                                QVariant::fromValue(QDBusVariant(done))}});
    }

    // Starts a prompt and returns it once the reader is waiting for a finger.
    QCoro::Task<bool> promptUntilWaiting()
    {
        QCoro::Task<bool> task
                = authenticator.authenticate(QStringLiteral("Please use your fingerprint to unlock Vovedi"));
        // The task is handed back only once the prompt shows as active, so the tests' answers
        // arrive while verification runs. A timeout here is a non-fatal failure, and the task is
        // still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return authenticator.prompt().isActive(); }, 10000));
        return task;
    }
};

} // namespace

TEST_F(FprintdFixture, ProbeReportsTheReaderAndWhetherFingersAreEnrolled)
{
    // With a reader and one enrolled finger, all three probes report fingerprint support.
    EXPECT_TRUE(run(authenticator.isDeviceSupported()));
    EXPECT_TRUE(run(authenticator.canCheckBiometrics()));
    EXPECT_EQ(run(authenticator.availableBiometrics()), QList<BiometricType> {BiometricType::fingerprint});

    callMock(kManager, QStringLiteral("SetEnrolledFingers"), {QStringList()});
    // With nothing enrolled, canCheckBiometrics still holds, but no biometric type is listed.
    EXPECT_TRUE(run(authenticator.canCheckBiometrics()));
    EXPECT_TRUE(run(authenticator.availableBiometrics()).isEmpty());

    callMock(kManager, QStringLiteral("SetDevicePresent"), {false});
    // isDeviceSupported stays true without a reader, while the other two turn false and empty.
    EXPECT_TRUE(run(authenticator.isDeviceSupported())) << "fprintd answers, without a reader";
    EXPECT_FALSE(run(authenticator.canCheckBiometrics()));
    EXPECT_TRUE(run(authenticator.availableBiometrics()).isEmpty());
}

TEST_F(FprintdFixture, MatchAndNoMatchEndTheVerificationAndReleaseTheReader)
{
    for (const bool match : {true, false}) {
        SCOPED_TRACE(match);
        // The call log is cleared on each pass, so the counts below cover one verification each.
        callMock(kDevice, QStringLiteral("ClearCalls"));
        QCoro::Task<bool> prompt = promptUntilWaiting();
        EXPECT_EQ(authenticator.prompt().hint(), QStringLiteral("Touch the fingerprint reader"));
        // A retry result with done set to false keeps the prompt running and changes only its
        // hint.
        answer(QStringLiteral("verify-retry-scan"), false);
        EXPECT_TRUE(QTest::qWaitFor(
                [&] { return authenticator.prompt().hint().startsWith(QStringLiteral("Try again")); },
                10000));
        answer(match ? QStringLiteral("verify-match") : QStringLiteral("verify-no-match"), true);
        // A match ends the prompt with true and a no-match with false. Either way the reader is
        // claimed, started, stopped and released exactly once.
        EXPECT_EQ(run(std::move(prompt)), match);
        EXPECT_FALSE(authenticator.prompt().isActive());
        EXPECT_EQ(callsOf(QStringLiteral("Claim")), 1);
        EXPECT_EQ(callsOf(QStringLiteral("VerifyStart")), 1);
        EXPECT_EQ(callsOf(QStringLiteral("VerifyStop")), 1);
        EXPECT_EQ(callsOf(QStringLiteral("Release")), 1);
    }
}

TEST_F(FprintdFixture, CancelRaisesUserCancelAndReleasesTheReader)
{
    QCoro::Task<bool> prompt = promptUntilWaiting();
    // Cancelling makes the running task raise BiometricError with code UserCancel instead of
    // returning false.
    authenticator.prompt().cancel();
    try {
        run(std::move(prompt));
        ADD_FAILURE() << "a cancelled prompt must raise";
    } catch (const BiometricError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("UserCancel"));
    }
    // Even when the prompt is cancelled, verification is stopped and the reader released.
    EXPECT_EQ(callsOf(QStringLiteral("VerifyStop")), 1);
    EXPECT_EQ(callsOf(QStringLiteral("Release")), 1);
}

TEST_F(FprintdFixture, MissingReaderOrFingersAreReportedBeforeClaiming)
{
    struct Case {
        const char *name;
        bool device;
        QStringList fingers;
        const char *code;
    };
    // No reader gives NotAvailable, and a reader with no fingers gives NotEnrolled; in both cases
    // Claim is never called.
    const Case cases[] = {
            {"no reader", false, {QStringLiteral("right-index-finger")}, "NotAvailable"},
            {"nothing enrolled", true, {}, "NotEnrolled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overrides SetUp's present reader and enrolled finger before authenticating.
        callMock(kManager, QStringLiteral("SetDevicePresent"), {c.device});
        callMock(kManager, QStringLiteral("SetEnrolledFingers"), {c.fingers});
        try {
            run(authenticator.authenticate(QStringLiteral("reason")));
            ADD_FAILURE() << "expected a BiometricError";
        } catch (const BiometricError &error) {
            EXPECT_EQ(error.code(), QString::fromLatin1(c.code));
        }
        EXPECT_EQ(callsOf(QStringLiteral("Claim")), 0);
    }
}

// Receives every VerifyStatus on the reader's path, whoever sent it.
class AnySender : public QObject {
    Q_OBJECT
public:
    // Counts the signals heard by onVerifyStatus.
    int received = 0;
public Q_SLOTS:
    void onVerifyStatus(const QDBusMessage &) { ++received; }
};

TEST_F(FprintdFixture, StatusFromAnyoneButFprintdIsIgnored)
{
    AnySender anySender;
    // An empty service name subscribes to the signal from any sender, so this counter also sees
    // forged ones.
    ASSERT_TRUE(QDBusConnection::systemBus().connect(QString(), kDevice, kDeviceInterface,
            QStringLiteral("VerifyStatus"), &anySender, SLOT(onVerifyStatus(QDBusMessage))));
    QCoro::Task<bool> prompt = promptUntilWaiting();

    // Any program on the bus can send a signal with fprintd's path and interface.
    QDBusConnection forger
            = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("forger"));
    // A second, separately named system-bus connection sends a match with done set to true, from a
    // name that is not fprintd's.
    QDBusMessage forged
            = QDBusMessage::createSignal(kDevice, kDeviceInterface, QStringLiteral("VerifyStatus"));
    forged << QStringLiteral("verify-match") << true;
    ASSERT_TRUE(forger.send(forged));
    // The counter seeing the forgery shows it went out on the bus. The short wait after it gives
    // the authenticator time to have received it too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anySender.received == 1; }, 10000))
            << "the forged signal arrived";
    QTest::qWait(50);
    EXPECT_TRUE(authenticator.prompt().isActive()) << "and changed nothing";

    // Only the mock's own answer ends the prompt, here with no match.
    answer(QStringLiteral("verify-no-match"), true);
    EXPECT_FALSE(run(std::move(prompt)));
    // The named forger connection is dropped so it does not outlive the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("forger"));
}

#include "fprintd_authenticator_test.moc"
