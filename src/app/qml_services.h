#pragma once

// How QML singletons reach the services of the engine's AppServices. Each service QML uses
// has a small forwarder in singletons/<service>_singleton.h; the service stays owned by C++.

#include "app/app_services.h"

#include <QJSEngine>

namespace vovedi::qml {

template<typename Service> Service *serviceFor(QJSEngine *engine)
{
    Service *service = &AppServices::of(engine).get<Service>();
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

} // namespace vovedi::qml
