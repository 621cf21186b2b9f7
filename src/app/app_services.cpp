#include "app/app_services.h"

#include "app/startup.h"
#include "core/logging.h"
#include "services/learning_ai_service.h"
#include "services/local_ai_service.h"
#include "theme/theme_provider.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace vovedi {
namespace {

constexpr auto kServicesProperty = "_vovediAppServices";

} // namespace

AppServices::AppServices(Foundation foundation)
    : m_paths(std::move(foundation.paths)),
      m_clock(std::move(foundation.clock)),
      m_random(std::move(foundation.random))
{
    if (!m_paths.ensureExist())
        qCWarning(lcApp).noquote() << QStringLiteral("Could not create the data directories under ")
                        + m_paths.dataDir;
    m_store = std::make_unique<PreferenceStore>(m_paths.preferencesFile());
    registerServices();
}

// The registry, declared last, disposes the services first; the store then finishes every
// write they started before it closes the file.
AppServices::~AppServices() = default;

LocalAiService &AppServices::localAi()
{
    if (!m_localAi) {
        m_learningAi = std::make_unique<LearningAiService>(*m_store, *m_clock);
        m_localAi = std::make_unique<LocalAiService>(*m_learningAi, *m_clock, *m_random);
    }
    return *m_localAi;
}

void AppServices::registerServices()
{
    // In this order; each is built on its first lookup.
    m_registry.add<ThemeProvider>([this] { return std::make_unique<ThemeProvider>(*m_store); });
}

QCoro::Task<void> AppServices::initialize()
{
    co_await runGuardedStartup({});
}

void AppServices::attachTo(QQmlEngine &engine)
{
    engine.setProperty(kServicesProperty, QVariant::fromValue(static_cast<void *>(this)));
}

AppServices &AppServices::of(QJSEngine *engine)
{
    auto *services = static_cast<AppServices *>(engine->property(kServicesProperty).value<void *>());
    if (!services)
        qFatal("No AppServices attached to this QML engine");
    return *services;
}

} // namespace vovedi
