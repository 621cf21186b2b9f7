/*
 * Tests lazy service construction in the registry, the guarded startup sequence, and how
 * AppServices builds its services over an injected foundation. Fake services log their creation
 * and destruction into a shared event list, so a test can check both the order in which services
 * are built and the order in which they are disposed. The registry is expected to build a service
 * on its first lookup, return the same instance afterwards, and destroy only the services it
 * built, in reverse order of creation. Guarded startup runs its steps in order and stops at the
 * first one that throws, logging the exception's message.
 */
#include "app/app_services.h"
#include "app/service_registry.h"
#include "app/startup.h"
#include "services/access/auth_service.h"
#include "theme/theme_provider.h"

#include "coro.h"
#include "fake_biometric_authenticator.h"
#include "fake_permission_service.h"
#include "fake_secure_store.h"
#include "log_capture.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vovedi::ServiceRegistry;

namespace {

// Shared by every fake service; the test that reads it clears it first.
std::vector<std::string> g_events;

// Each N is a distinct type, so each one registers and is built separately.
template<int N> struct FakeService : QObject {
    FakeService() { g_events.push_back("create " + std::to_string(N)); }
    ~FakeService() override { g_events.push_back("dispose " + std::to_string(N)); }
};

// Registration order fixes the indices 0 to 3 that creationOrder reports. Service 3's factory
// looks up service 1, so building 3 builds 1 first.
void registerFakes(ServiceRegistry &registry)
{
    registry.add<FakeService<1>>([] { return std::make_unique<FakeService<1>>(); });
    registry.add<FakeService<2>>([] { return std::make_unique<FakeService<2>>(); });
    registry.add<FakeService<3>>([&registry] {
        (void)registry.get<FakeService<1>>(); // a service built on another
        return std::make_unique<FakeService<3>>();
    });
    registry.add<FakeService<4>>([] { return std::make_unique<FakeService<4>>(); });
}

} // namespace

TEST(ServiceRegistry, BuildsOnFirstLookupOnceAndDisposesOnlyWhatItBuilt)
{
    g_events.clear();
    {
        ServiceRegistry registry;
        registerFakes(registry);
        EXPECT_TRUE(g_events.empty());

        // Building service 3 creates service 1 inside its factory, so "create 1" is logged before
        // "create 3".
        auto &third = registry.get<FakeService<3>>();
        auto &second = registry.get<FakeService<2>>();
        EXPECT_EQ(&third, &registry.get<FakeService<3>>());
        EXPECT_EQ(&second, &registry.get<FakeService<2>>());
        EXPECT_FALSE(registry.isCreated<FakeService<4>>());
        // The indices are registration positions: service 1 is 0, service 3 is 2, and service 2 is
        // 1.
        EXPECT_EQ(registry.creationOrder(), (std::vector<int> {0, 2, 1}));
    }
    // Disposal runs in reverse creation order, and service 4, never looked up, is neither created
    // nor disposed.
    EXPECT_EQ(g_events,
            (std::vector<std::string> {
                    "create 1", "create 3", "create 2", "dispose 2", "dispose 3", "dispose 1"}));
}

TEST(ServiceRegistry, UnknownOrDuplicateServiceIsAProgrammingError)
{
    ServiceRegistry registry;
    registerFakes(registry);
    // Looking up a type that was never registered, and adding a type a second time, both raise
    // logic_error.
    EXPECT_THROW((void)registry.get<QObject>(), std::logic_error);
    EXPECT_THROW(registry.add<FakeService<1>>([] { return std::make_unique<FakeService<1>>(); }),
            std::logic_error);
}

TEST(GuardedStartup, FirstFailureIsLoggedAndSkipsTheRest)
{
    std::vector<std::string> ran;
    // The step name and the failure flag are copied into each step; the run list is captured by
    // reference and outlives every run.
    auto step = [&](std::string name, bool fails) -> vovedi::StartupStep {
        return [&ran, name, fails]() -> QCoro::Task<void> {
            ran.push_back(name);
            if (fails)
                throw std::runtime_error("database is locked");
            co_return;
        };
    };
    vovedi::test::LogCapture log;
    vovedi::test::run(vovedi::runGuardedStartup({step("database", true), step("access", false)}));

    // The failing first step ends startup, so "access" never runs, and the log holds "Error
    // initializing services: " followed by the exception's message.
    EXPECT_EQ(ran, std::vector<std::string> {"database"});
    EXPECT_EQ(log.texts(), QStringList {QStringLiteral("Error initializing services: database is locked")});

    ran.clear();
    log.clear();
    vovedi::test::run(vovedi::runGuardedStartup({step("database", false), step("access", false)}));
    EXPECT_EQ(ran, (std::vector<std::string> {"database", "access"}));
    EXPECT_TRUE(log.texts().isEmpty());
}

TEST(AppServices, ThemeIsBuiltOnFirstLookupOverTheDataDirectory)
{
    vovedi::test::TempData data;
    vovedi::AppServices services({data.paths()});
    EXPECT_FALSE(services.registry().isCreated<vovedi::ThemeProvider>());
    auto &theme = services.get<vovedi::ThemeProvider>();
    EXPECT_EQ(&theme, &services.get<vovedi::ThemeProvider>());
    EXPECT_EQ(services.store().filePath(), data.path() + QStringLiteral("/preferences.sqlite"));
}

TEST(AppServices, AccessServiceIsSecondAndBuiltOnTheInjectedPlatform)
{
    vovedi::test::TempData data;
    vovedi::AppServices::Foundation foundation {data.paths()};
    auto store = std::make_unique<vovedi::test::FakeSecureStore>();
    store->values.insert(QStringLiteral("is_first_time"), QStringLiteral("false"));
    foundation.secureStore = std::move(store);
    auto biometrics = std::make_unique<vovedi::test::FakeBiometricAuthenticator>();
    biometrics->supported = false;
    foundation.biometrics = std::move(biometrics);
    foundation.permissions = std::make_unique<vovedi::test::FakePermissionService>();
    vovedi::AppServices services(std::move(foundation));

    auto &auth = services.get<vovedi::AuthService>();
    (void)services.get<vovedi::ThemeProvider>();
    // Auth is looked up first, so its registration index 1 precedes the theme's index 0.
    EXPECT_EQ(services.registry().creationOrder(), (std::vector<int> {1, 0}));
    EXPECT_FALSE(auth.isFirstTime()) << "read from the injected secure store";
    EXPECT_FALSE(auth.isBiometricAvailable()) << "probed through the injected authenticator";

    vovedi::test::LogCapture log;
    // Runs the startup steps over the injected fakes and expects no startup error to be logged.
    vovedi::test::run(services.initialize());
    EXPECT_FALSE(log.contains(QStringLiteral("Error initializing services"))) << log.dump();
}
