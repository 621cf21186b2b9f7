/*
 * Sends notifications to the freedesktop notification server over the session bus and watches its
 * broadcast signals. notify calls Notify asynchronously and records the returned id in m_shown.
 * ActionInvoked for a recorded id emits activated, and NotificationClosed drops the id.
 */
#include "platform/desktop_notifier.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QObject *parent) : Notifier(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // These signals are broadcast for every application's notifications, which is why ids are
    // checked against m_shown.
    bus.connect(kService, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
}

void FreedesktopNotifier::notify(const QString &summary, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    // "default" is the action of a click on the notification itself.
    call.setArguments({u"Vovedi"_s, uint(0), u"app.vovedi.Vovedi"_s, summary, body,
            QStringList {u"default"_s, u"Open Vovedi"_s}, QVariantMap {{u"desktop-entry"_s, u"app.vovedi.Vovedi"_s}},
            int(-1)});
    // The reply is awaited for at most 5000 ms; the watcher is parented to this notifier and
    // deleted once it reports.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        const QDBusPendingReply<uint> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError()) {
            qCWarning(lcReminders).noquote() << u"Notification not shown: "_s + reply.error().message();
            return;
        }
        m_shown.insert(reply.value());
    });
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    if (m_shown.contains(id) && actionKey == u"default"_s)
        Q_EMIT activated();
}

void FreedesktopNotifier::onClosed(uint id, uint)
{
    m_shown.remove(id);
}

} // namespace vovedi
