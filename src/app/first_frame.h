#pragma once

// Tells QML, on the UI thread, that a window has shown its first frame. A window swaps its
// frames on the render thread, where a QML handler must never run.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace vovedi {

class FirstFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    // The window has shown a frame since it was set.
    [[nodiscard]] bool isShown() const { return m_shown; }

Q_SIGNALS:
    void windowChanged();
    void shownChanged();

private:
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swapped;
    bool m_shown = false;
};

} // namespace vovedi
