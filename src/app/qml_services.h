#pragma once

// QML singletons that hand out the services of the engine's AppServices. The services stay
// owned by C++; QML never creates or deletes one.

#include "app/app_services.h"
#include "theme/theme_provider.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace vovedi::qml {

template<typename Service> Service *serviceFor(QJSEngine *engine)
{
    Service *service = &AppServices::of(engine).get<Service>();
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

struct ThemeProviderSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::ThemeProvider)
    QML_NAMED_ELEMENT(ThemeProvider)
    QML_SINGLETON
public:
    static vovedi::ThemeProvider *create(QQmlEngine *, QJSEngine *engine)
    {
        return serviceFor<vovedi::ThemeProvider>(engine);
    }
};

} // namespace vovedi::qml
