// The desktop notifier against a mock notification server on a private session bus (run
// through run-with-notifications.sh): what it asks the server to show, and which clicks count.

#include "platform/desktop_notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using vovedi::FreedesktopNotifier;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// Calls a method of the mock's control interface on the session bus and blocks for the reply. An
// error reply is a non-fatal failure and is still returned.
QDBusMessage callMock(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kMock, method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    return reply;
}

// The arguments of every Notify the server received.
QList<QVariantList> notifyCalls()
{
    // The mock logs each call as a (timestamp, arguments) structure. Only the arguments are kept,
    // in arrival order.
    const QDBusMessage reply = callMock(QStringLiteral("GetMethodCalls"), {QStringLiteral("Notify")});
    const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
    QList<QVariantList> all;
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 time = 0;
        QVariantList arguments;
        calls.beginStructure();
        calls >> time >> arguments;
        calls.endStructure();
        all.push_back(arguments);
    }
    calls.endArray();
    return all;
}

void emitFromServer(const QString &name, const QString &signature, const QVariantList &arguments)
{
    // EmitSignal makes the mock itself send the signal on the notifications interface, so it comes
    // from the notification service's own connection.
    callMock(QStringLiteral("EmitSignal"), {QStringLiteral("org.freedesktop.Notifications"), name, signature, arguments});
}

struct NotifierFixture : ::testing::Test {
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("VOVEDI_NOTIFICATION_MOCK"))
            GTEST_SKIP() << "needs the mock notification server: run through run-with-notifications.sh";
        // Clearing the mock's call log first lets notifyCalls see only this test's Notify calls.
        callMock(QStringLiteral("ClearCalls"));
    }
};

} // namespace

TEST_F(NotifierFixture, ShowsOursAndHearsOnlyClicksOnOurs)
{
    FreedesktopNotifier notifier;
    QSignalSpy activated(&notifier, &FreedesktopNotifier::activated);
    notifier.notify(QStringLiteral("Time for a mood check-in"), QStringLiteral("How are you feeling today?"));
    // Polls the mock's log for up to 10 s until exactly one Notify is recorded.
    ASSERT_TRUE(QTest::qWaitFor([] { return notifyCalls().size() == 1; }, 10000));
    const QVariantList shown = notifyCalls().front();
    // Notify's arguments are app name, replaces id, icon, summary, body and actions. The actions
    // list pairs the key default with its label.
    EXPECT_EQ(shown.value(0).toString(), QStringLiteral("Vovedi"));
    EXPECT_EQ(shown.value(3).toString(), QStringLiteral("Time for a mood check-in"));
    EXPECT_EQ(shown.value(4).toString(), QStringLiteral("How are you feeling today?"));
    EXPECT_EQ(shown.value(5).toStringList(), (QStringList {QStringLiteral("default"), QStringLiteral("Open Vovedi")}));

    // The mock numbers notifications from 1; the answer reaches the notifier asynchronously.
    QTest::qWait(200);
    // There are three clicks: one on notification 7, which is not ours, one on ours with another
    // action, and one on ours with the default action. Only the last should emit activated.
    emitFromServer(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(7), QStringLiteral("default")});
    emitFromServer(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(1), QStringLiteral("other")});
    emitFromServer(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(1), QStringLiteral("default")});
    ASSERT_TRUE(activated.wait(10000));
    // A further pause lets any late signal land before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(activated.size(), 1) << "a click on another's notification or another action counted";

    // After notification 1 is closed (reason 2, dismissed), a later click on it must count for
    // nothing.
    emitFromServer(QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {uint(1), uint(2)});
    emitFromServer(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {uint(1), QStringLiteral("default")});
    QTest::qWait(300);
    EXPECT_EQ(activated.size(), 1) << "a closed notification was still heard";
}
