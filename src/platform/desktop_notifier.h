#pragma once

// Desktop notifications: a summary and a body shown by the desktop's notification server,
// and a signal when the user clicks one of ours. The desktop implementation speaks
// org.freedesktop.Notifications on the session bus.

#include <QObject>
#include <QSet>
#include <QString>

namespace vovedi {

class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks for the notification to be shown, without waiting for the server's answer; a
    // refusal is logged.
    virtual void notify(const QString &summary, const QString &body) = 0;

Q_SIGNALS:
    // One of the notifications shown through this notifier was clicked.
    void activated();
};

class FreedesktopNotifier final : public Notifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QObject *parent = nullptr);

    void notify(const QString &summary, const QString &body) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    QSet<uint> m_shown; // ours, still on screen
};

} // namespace vovedi
