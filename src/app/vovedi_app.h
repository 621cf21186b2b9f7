#pragma once

// The root of the running application: its services and the QML engine that shows the window.

#include "app/app_services.h"
#include "services/backup/backup_snapshots.h"

#include <QFutureWatcher>
#include <QQmlApplicationEngine>

#include <optional>

namespace vovedi {

class VovediApp {
public:
    explicit VovediApp(AppServices::Foundation foundation);
    // Waits for a snapshot being taken, so that the data folder is free when this ends.
    ~VovediApp();

    [[nodiscard]] AppServices &services() { return m_services; }
    [[nodiscard]] QQmlApplicationEngine &engine() { return m_engine; }

    // Loads the window; false when it could not be created.
    bool show();

private:
    // Tells the user, once, about saved data the store found unreadable and kept aside.
    void showDamageNotices();
    // Today's snapshot of the databases, on a worker thread, once the window is drawn.
    void startDailyBackup();

    AppServices m_services;
    QQmlApplicationEngine m_engine; // after the services: QML lets go of them first
    QFutureWatcher<void> m_backup;
};

} // namespace vovedi
