/*
 * Exposes CallService to QML as a singleton of that name, returning the registry's shared instance
 * that C++ keeps owning.
 */
#pragma once

#include "app/qml_services.h"
#include "services/call/call_service.h"

#include <QtQml/qqml.h>

namespace vovedi::qml {

struct CallServiceSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::CallService)
    QML_NAMED_ELEMENT(CallService)
    QML_SINGLETON
public:
    static vovedi::CallService *create(QQmlEngine *, QJSEngine *engine)
    {
        return serviceFor<vovedi::CallService>(engine);
    }
};

} // namespace vovedi::qml
