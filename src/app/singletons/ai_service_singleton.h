/*
 * Gives QML the AiService singleton: create returns the registry's one instance, built on first
 * lookup and still owned by C++.
 */
#pragma once

#include "app/qml_services.h"
#include "services/chat/ai_service.h"

#include <QtQml/qqml.h>

namespace vovedi::qml {

struct AiServiceSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::AiService)
    QML_NAMED_ELEMENT(AiService)
    QML_SINGLETON
public:
    static vovedi::AiService *create(QQmlEngine *, QJSEngine *engine)
    {
        return serviceFor<vovedi::AiService>(engine);
    }
};

} // namespace vovedi::qml
