/*
 * Gives QML the ThemeProvider singleton: create returns the engine's registry instance, built when
 * first asked for, owned by C++.
 */
#pragma once

#include "app/qml_services.h"
#include "theme/theme_provider.h"

#include <QtQml/qqml.h>

namespace vovedi::qml {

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
