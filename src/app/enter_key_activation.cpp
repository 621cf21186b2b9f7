#include "app/enter_key_activation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace vovedi {

void EnterKeyActivation::install(QObject *application)
{
    application->installEventFilter(new EnterKeyActivation(application));
}

bool EnterKeyActivation::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers.toInt() != 0)
        return false;
    // Every Qt Quick Controls button (Button, RoundButton, ToolButton, CheckBox, Switch,
    // ItemDelegate...) is an AbstractButton; fields and text areas keep their Enter.
    auto *item = qobject_cast<QQuickItem *>(watched);
    if (item == nullptr || !item->inherits("QQuickAbstractButton") || !item->hasActiveFocus()
            || !item->isEnabled())
        return false;
    // The same press (or release) with Space, so the button clicks, toggles or opens its menu
    // exactly as it does for Space; auto-repeat presses are ignored there too.
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(item, &space);
    return true;
}

} // namespace vovedi
