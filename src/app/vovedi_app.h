#pragma once

// The root of the running application: its services and the QML engine that shows the window.

#include "app/app_services.h"

#include <QQmlApplicationEngine>

namespace vovedi {

class VovediApp {
public:
    explicit VovediApp(AppServices::Foundation foundation);

    [[nodiscard]] AppServices &services() { return m_services; }
    [[nodiscard]] QQmlApplicationEngine &engine() { return m_engine; }

    // Loads the window; false when it could not be created.
    bool show();

private:
    // Tells the user, once, about saved data the store found unreadable and kept aside.
    void showDamageNotices();

    AppServices m_services;
    QQmlApplicationEngine m_engine; // after the services: QML lets go of them first
};

} // namespace vovedi
