/*
 * Tests the base screen state through a small subclass that watches one service. Binding a
 * different service reports the view changed once. After that, only the most recently bound
 * service's change signals are relayed. A destroyed service leaves the slot empty for a later
 * bind. Messages always carry text, kind, duration and action, and a plain message defaults to
 * kind Plain, 4000 ms and no action.
 */
#include "screens/screen_state.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace vovedi {
namespace {

// A screen state watching one service, as the screens' states do.
class WatchingState : public ScreenState {
public:
    // bindService returns whether the watched service actually changed; binding the one already
    // held returns false and adds no connection.
    void bind(Observable *service) { bound = bindService(m_service, service); }
    void say(const QString &text) { showMessage(text); }
    void say(const QString &text, MessageKind kind, std::chrono::milliseconds duration, const QString &action)
    {
        showMessage(text, kind, duration, action);
    }

    bool bound = false;
    int serviceChanges = 0;

protected:
    // Runs on each bind that changes the service and on each relayed change signal. The first test
    // therefore counts six, equal to its viewChanged count.
    void serviceChanged() override
    {
        ++serviceChanges;
        ScreenState::serviceChanged();
    }

private:
    QPointer<Observable> m_service;
};

TEST(ScreenStateTest, WatchesOnlyTheServiceBoundLast)
{
    WatchingState state;
    Observable first;
    Observable second;
    QSignalSpy view(&state, &ScreenState::viewChanged);

    state.bind(&first);
    EXPECT_TRUE(state.bound);
    EXPECT_EQ(view.count(), 1) << "binding reads the view again";
    Q_EMIT first.changed();
    EXPECT_EQ(view.count(), 2);

    state.bind(&second);
    Q_EMIT first.changed();
    EXPECT_EQ(view.count(), 3) << "only the rebinding itself counts, not the first service";
    Q_EMIT second.changed();
    EXPECT_EQ(view.count(), 4);

    state.bind(&second);
    EXPECT_FALSE(state.bound);
    Q_EMIT second.changed();
    EXPECT_EQ(view.count(), 5) << "binding the same service again adds no second connection";

    // Unbinding counts as a rebinding, which brings the view count to 6, and disconnects the old
    // service. Its next signal therefore adds nothing.
    state.bind(nullptr);
    Q_EMIT second.changed();
    EXPECT_EQ(view.count(), 6);
    EXPECT_EQ(state.serviceChanges, 6);
}

TEST(ScreenStateTest, AServiceThatGoesAwayLeavesTheSlotEmpty)
{
    WatchingState state;
    auto gone = std::make_unique<Observable>();
    state.bind(gone.get());
    // The bound service is destroyed, so the QPointer slot reads null. Binding another service is
    // then a change and returns true.
    gone.reset();
    Observable next;
    state.bind(&next);
    EXPECT_TRUE(state.bound);
    QSignalSpy view(&state, &ScreenState::viewChanged);
    Q_EMIT next.changed();
    EXPECT_EQ(view.count(), 1);
}

TEST(ScreenStateTest, EveryMessageHasTheSameShape)
{
    WatchingState state;
    QSignalSpy messages(&state, &ScreenState::message);

    state.say(QStringLiteral("Saved"));
    state.say(QStringLiteral("Locked"), ScreenState::MessageKind::Warning, std::chrono::milliseconds(2000),
            QStringLiteral("Use PIN"));

    ASSERT_EQ(messages.count(), 2);
    const QList<QVariant> plain = messages.at(0);
    EXPECT_EQ(plain.at(0).toString(), QStringLiteral("Saved"));
    EXPECT_EQ(plain.at(1).value<ScreenState::MessageKind>(), ScreenState::MessageKind::Plain);
    // A message given only its text gets kind Plain, 4000 ms and an empty action.
    EXPECT_EQ(plain.at(2).toInt(), 4000);
    EXPECT_EQ(plain.at(3).toString(), QString());
    const QList<QVariant> warning = messages.at(1);
    EXPECT_EQ(warning.at(1).value<ScreenState::MessageKind>(), ScreenState::MessageKind::Warning);
    EXPECT_EQ(warning.at(2).toInt(), 2000);
    EXPECT_EQ(warning.at(3).toString(), QStringLiteral("Use PIN"));

    QSignalSpy action(&state, &ScreenState::messageActionTriggered);
    state.triggerMessageAction();
    EXPECT_EQ(action.count(), 1);
}

} // namespace
} // namespace vovedi
