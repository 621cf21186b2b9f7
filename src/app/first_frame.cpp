#include "app/first_frame.h"

namespace vovedi {

void FirstFrame::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    QObject::disconnect(m_swapped);
    m_window = window;
    if (m_shown) {
        m_shown = false;
        Q_EMIT shownChanged();
    }
    if (window) {
        // Queued to this object's thread: the signal comes from the render thread.
        m_swapped = connect(
                window, &QQuickWindow::frameSwapped, this,
                [this] {
                    QObject::disconnect(m_swapped);
                    m_shown = true;
                    Q_EMIT shownChanged();
                },
                Qt::QueuedConnection);
    }
    Q_EMIT windowChanged();
}

} // namespace vovedi
