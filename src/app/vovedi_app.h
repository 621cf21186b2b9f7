#pragma once

// The root of the running application: its services and the QML engine that shows the window.

#include "app/app_services.h"
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace vovedi {

class VovediApp {
public:
    explicit VovediApp(AppServices::Foundation foundation);

    [[nodiscard]] AppServices &services() { return m_services; }
    [[nodiscard]] QQmlEngine &engine() { return m_engine; }
    // The window, once shown.
    [[nodiscard]] QQuickWindow *window() const { return m_window.get(); }

    // Loads the window; false when it could not be created.
    bool show();

    // A sentence for the user, shown once the window is up (a restore carried out at start).
    void addStartupNotice(const QString &notice, bool isError);

    // The application closed to start again (a restore waits for the next start).
    [[nodiscard]] bool restartRequested() const { return m_restartRequested; }

private:
    // Tells the user, once, about saved data the store found unreadable and kept aside.
    void showDamageNotices();
    void showInMessageBar(const QString &text, bool isError);

    AppServices m_services;
    // A plain engine: the application engine's file selectors and translation lookups cost
    // each start time and serve nothing here.
    QQmlEngine m_engine;                    // after the services: QML lets go of them first
    std::unique_ptr<QQuickWindow> m_window; // after the engine: gone before it
    QList<std::pair<QString, bool>> m_startupNotices;
    bool m_restartRequested = false;
};

} // namespace vovedi
