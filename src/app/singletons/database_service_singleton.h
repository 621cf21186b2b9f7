/*
 * Registers DatabaseService as a QML singleton; the engine calls create once, which fetches the
 * registry's instance and keeps C++ ownership.
 */
#pragma once

#include "app/qml_services.h"
#include "services/journal/database_service.h"

#include <QtQml/qqml.h>

namespace vovedi::qml {

struct DatabaseServiceSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::DatabaseService)
    QML_NAMED_ELEMENT(DatabaseService)
    QML_SINGLETON
public:
    static vovedi::DatabaseService *create(QQmlEngine *, QJSEngine *engine)
    {
        return serviceFor<vovedi::DatabaseService>(engine);
    }
};

} // namespace vovedi::qml
