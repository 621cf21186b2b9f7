#pragma once

// The offline reply engine lives beside the registry, not in it; QML reaches the same instance.

#include "app/qml_services.h"
#include "services/companion/local_ai_service.h"

#include <QtQml/qqml.h>

namespace vovedi::qml {

struct LocalAiServiceSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::LocalAiService)
    QML_NAMED_ELEMENT(LocalAiService)
    QML_SINGLETON
public:
    static vovedi::LocalAiService *create(QQmlEngine *, QJSEngine *engine)
    {
        vovedi::LocalAiService *engineInstance = &AppServices::of(engine).localAi();
        QJSEngine::setObjectOwnership(engineInstance, QJSEngine::CppOwnership);
        return engineInstance;
    }
};

} // namespace vovedi::qml
