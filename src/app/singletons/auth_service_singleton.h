/*
 * Makes AuthService a QML singleton; create hands back the engine's registry instance, marked
 * C++-owned so QML never deletes it.
 */
#pragma once

#include "app/qml_services.h"
#include "services/access/auth_service.h"

#include <QtQml/qqml.h>

namespace vovedi::qml {

struct AuthServiceSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::AuthService)
    QML_NAMED_ELEMENT(AuthService)
    QML_SINGLETON
public:
    static vovedi::AuthService *create(QQmlEngine *, QJSEngine *engine)
    {
        return serviceFor<vovedi::AuthService>(engine);
    }
};

} // namespace vovedi::qml
