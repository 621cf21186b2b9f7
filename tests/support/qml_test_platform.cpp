#include "qml_test_platform.h"

#include "services/access/auth_service.h"

#include "fake_speech.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace vovedi::test {
namespace {

constexpr auto kPlatformProperty = "_vovediTestPlatform";

} // namespace

void QmlTestPlatform::registerQmlType()
{
    qmlRegisterSingletonType<QmlTestPlatform>(
            "VovediTest", 1, 0, "TestPlatform", [](QQmlEngine *, QJSEngine *engine) -> QObject * {
                auto *platform = engine->property(kPlatformProperty).value<QmlTestPlatform *>();
                if (!platform)
                    qFatal("No test platform attached to this QML engine");
                QJSEngine::setObjectOwnership(platform, QJSEngine::CppOwnership);
                return platform;
            });
}

AppServices::Foundation QmlTestPlatform::makeFoundation(AppPaths paths)
{
    AppServices::Foundation foundation {std::move(paths)};
    auto clock = std::make_unique<ManualClock>();
    auto biometrics = std::make_unique<FakeBiometricAuthenticator>();
    auto permissions = std::make_unique<FakePermissionService>();
    auto secureStore = std::make_unique<FakeSecureStore>();
    m_clock = clock.get();
    m_biometrics = biometrics.get();
    m_permissions = permissions.get();
    m_secureStore = secureStore.get();
    foundation.clock = std::move(clock);
    foundation.biometrics = std::move(biometrics);
    foundation.permissions = std::move(permissions);
    foundation.secureStore = std::move(secureStore);
    foundation.pinHashLimits = PinHasher::Limits::minimalForTestsOnly();
    // Screens that reach the voice call hear and speak nothing real.
    foundation.speechRecognizer = std::make_unique<FakeSpeechRecognizer>();
    foundation.makeTextToSpeech = [] { return std::make_unique<FakeTextToSpeech>(); };
    return foundation;
}

void QmlTestPlatform::attach(AppServices &services, QQmlEngine &engine)
{
    m_services = &services;
    engine.setProperty(kPlatformProperty, QVariant::fromValue(this));
}

void QmlTestPlatform::seedSecureStore(const QString &key, const QString &value)
{
    m_secureStore->values.insert(key, value);
}

void QmlTestPlatform::advance(int milliseconds)
{
    m_clock->advance(std::chrono::milliseconds(milliseconds));
}

void QmlTestPlatform::setPin(const QString &pin)
{
    m_services->get<AuthService>().setPin(pin);
}

void QmlTestPlatform::enableBiometric()
{
    m_services->get<AuthService>().enableBiometric();
}

void QmlTestPlatform::refreshBiometrics()
{
    m_services->get<AuthService>().refreshBiometricAvailability();
}

} // namespace vovedi::test
