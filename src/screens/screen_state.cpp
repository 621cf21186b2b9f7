/*
 * Implements the base's plumbing. A watched service's changed signal reaches the virtual
 * serviceChanged, whose default emits viewChanged. showMessage emits the single message signal
 * with its duration in milliseconds.
 */
#include "screens/screen_state.h"

namespace vovedi {

ScreenState::ScreenState(QObject *parent) : QObject(parent)
{
}

void ScreenState::triggerMessageAction()
{
    Q_EMIT messageActionTriggered();
}

void ScreenState::serviceChanged()
{
    Q_EMIT viewChanged();
}

void ScreenState::showMessage(
        const QString &text, MessageKind kind, std::chrono::milliseconds duration, const QString &actionText)
{
    Q_EMIT message(text, kind, static_cast<int>(duration.count()), actionText);
}

void ScreenState::watch(Observable *service)
{
    // UniqueConnection keeps a service watched twice from notifying twice; a null service is
    // ignored.
    if (service)
        connect(service, &Observable::changed, this, &ScreenState::_onServiceChanged, Qt::UniqueConnection);
}

void ScreenState::unwatch(Observable *service)
{
    if (service)
        disconnect(service, &Observable::changed, this, &ScreenState::_onServiceChanged);
}

void ScreenState::_onServiceChanged()
{
    serviceChanged();
}

} // namespace vovedi
