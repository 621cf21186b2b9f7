#pragma once

// The base of every screen's state. It watches the services a screen shows (re-reading the
// view whenever one of them changes) and reports outcomes through one signal of one shape,
// which the window's message bar shows.

#include "core/observable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <chrono>

namespace vovedi {

class ScreenState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenState)
    QML_UNCREATABLE("The base of the screens' states")
public:
    // Plain on the neutral bar, success on green, error on red, warning on orange.
    enum class MessageKind { Plain, Success, Error, Warning };
    Q_ENUM(MessageKind)

    static constexpr std::chrono::milliseconds kMessageDuration {4000};

    // The message bar's action was pressed: messageActionTriggered() reaches the screen.
    Q_INVOKABLE void triggerMessageAction();

Q_SIGNALS:
    // What the screen shows changed: every property read from a watched service notifies here.
    void viewChanged();
    // One outcome for the message bar; actionText names the bar's action, empty for none.
    void message(const QString &text, vovedi::ScreenState::MessageKind kind, int durationMs,
            const QString &actionText);
    void messageActionTriggered();

protected:
    explicit ScreenState(QObject *parent = nullptr);

    // Makes `service` the one held in `slot` and watches it, letting go of the one held
    // before; serviceChanged() follows, as after every change of a watched service.
    // Returns false, doing nothing, when `slot` already holds `service`.
    template<typename Service> bool bindService(QPointer<Service> &slot, Service *service)
    {
        if (slot == service)
            return false;
        unwatch(slot);
        slot = service;
        watch(service);
        serviceChanged();
        return true;
    }

    // A watched service changed (or another was bound). By default the view is read again.
    virtual void serviceChanged();

    void showMessage(const QString &text, MessageKind kind = MessageKind::Plain,
            std::chrono::milliseconds duration = kMessageDuration, const QString &actionText = {});

private:
    void watch(Observable *service);
    void unwatch(Observable *service);
    void _onServiceChanged();
};

} // namespace vovedi
