#pragma once

// The application's clock for the states of screens (AuthScreenState { clock: AppClock }).

#include "app/app_services.h"
#include "screens/screen_clock.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace vovedi::qml {

struct AppClockSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::ScreenClock)
    QML_NAMED_ELEMENT(AppClock)
    QML_SINGLETON
public:
    static vovedi::ScreenClock *create(QQmlEngine *, QJSEngine *engine)
    {
        vovedi::ScreenClock *clock = &AppServices::of(engine).screenClock();
        QJSEngine::setObjectOwnership(clock, QJSEngine::CppOwnership);
        return clock;
    }
};

} // namespace vovedi::qml
