#pragma once

// Every QML singleton of the application, in one place. Each hands QML an instance that C++
// owns: the registry's services by their own names, and the few parts that live beside the
// registry. A new service reaches QML with one more VOVEDI_QML_SERVICE line.

#include "app/app_services.h"
#include "app/window_placement.h"
#include "platform/biometric_authenticator.h"
#include "screens/screen_clock.h"
#include "services/access/auth_service.h"
#include "services/activity/activity_service.h"
#include "services/backup/backup_service.h"
#include "services/call/call_service.h"
#include "services/chat/ai_service.h"
#include "services/care/safety_plan_service.h"
#include "services/chat/pi_service.h"
#include "services/data/export_service.h"
#include "services/companion/learning_ai_service.h"
#include "services/companion/local_ai_service.h"
#include "services/health/health_service.h"
#include "services/reminders/reminder_service.h"
#include "services/journal/database_service.h"
#include "services/mood/mood_service.h"
#include "services/meditation/meditation_service.h"
#include "services/voice/voice_service.h"
#include "screens/voice/memo_devices.h"
#include "services/rewards/reward_service.h"
#include "services/settings/outside_services_settings.h"
#include "theme/theme_provider.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace vovedi::qml {

template<typename Part> Part *handOver(Part &part)
{
    QJSEngine::setObjectOwnership(&part, QJSEngine::CppOwnership);
    return &part;
}

} // namespace vovedi::qml

// A QML singleton named `Name` of C++ type vovedi::Type, returning `expr`, where `services` is
// the engine's AppServices.
#define VOVEDI_QML_SINGLETON(Name, Type, expr)                                                                 \
    namespace vovedi::qml {                                                                                    \
    struct Name##Singleton {                                                                                   \
        Q_GADGET                                                                                               \
        QML_FOREIGN(vovedi::Type)                                                                              \
        QML_NAMED_ELEMENT(Name)                                                                                \
        QML_SINGLETON                                                                                          \
    public:                                                                                                    \
        static vovedi::Type *create(QQmlEngine *, QJSEngine *engine)                                           \
        {                                                                                                      \
            [[maybe_unused]] AppServices &services = AppServices::of(engine);                                  \
            return handOver<vovedi::Type>(expr);                                                               \
        }                                                                                                      \
    };                                                                                                         \
    }

// A service of the registry, under its own name.
#define VOVEDI_QML_SERVICE(Type) VOVEDI_QML_SINGLETON(Type, Type, services.get<vovedi::Type>())

// The registry's services, in its order.
VOVEDI_QML_SERVICE(ThemeProvider)
VOVEDI_QML_SERVICE(AuthService)
VOVEDI_QML_SERVICE(DatabaseService)
VOVEDI_QML_SERVICE(MeditationService)
VOVEDI_QML_SERVICE(ActivityService)
VOVEDI_QML_SERVICE(MoodService)
VOVEDI_QML_SERVICE(RewardService)
VOVEDI_QML_SERVICE(PiService)
VOVEDI_QML_SERVICE(AiService)
VOVEDI_QML_SERVICE(VoiceService)
VOVEDI_QML_SERVICE(HealthService)
VOVEDI_QML_SERVICE(ReminderService)
VOVEDI_QML_SERVICE(CallService)
VOVEDI_QML_SERVICE(OutsideServicesSettings)
VOVEDI_QML_SERVICE(SafetyPlanService)
VOVEDI_QML_SERVICE(BackupService)
VOVEDI_QML_SERVICE(ExportService)

// Beside the registry: the offline reply engine, the clock the screens' states run on, what
// the biometric check shows while it waits, and where the window opens.
VOVEDI_QML_SINGLETON(LocalAiService, LocalAiService, services.localAi())
VOVEDI_QML_SINGLETON(LearningAiService, LearningAiService, services.learningAi())
VOVEDI_QML_SINGLETON(AppClock, ScreenClock, services.screenClock())
VOVEDI_QML_SINGLETON(BiometricPrompt, BiometricPrompt, services.biometrics().prompt())
VOVEDI_QML_SINGLETON(WindowPlacement, WindowPlacement, services.windowPlacement())
VOVEDI_QML_SINGLETON(MemoDevices, MemoDevices, services.memoDevices())
