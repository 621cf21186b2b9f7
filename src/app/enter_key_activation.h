#pragma once

// Enter and Return click the focused button, as Space does: Qt Quick Controls 6.4 buttons
// take only Space, but keyboard users expect Enter to activate the button they are on.

#include <QObject>

namespace vovedi {

class EnterKeyActivation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches every key event of the application (install once, on the application object).
    static void install(QObject *application);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vovedi
