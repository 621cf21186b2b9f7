// Qt Quick Test entry point for the call screen: each test file's engine gets AppServices on
// a manual clock, with a fake recogniser and a fake voice that CallTestDriver drives.

#include "app/app_services.h"
#include "core/manual_clock.h"

#include "call_test_driver.h"
#include "fake_speech.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// Links in the statically built Vovedi QML module for the call screen's QML.
Q_IMPORT_QML_PLUGIN(VovediPlugin)

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // Each engine gets a fresh folder and a foundation with a manual clock and a random source
    // seeded with 5, so runs repeat. It also gets a fake recogniser, which CallTestDriver finds by
    // dynamic_cast.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_dirs.push_back(std::make_unique<QTemporaryDir>());
        vovedi::AppServices::Foundation foundation {vovedi::AppPaths::underDirectory(m_dirs.back()->path())};
        foundation.clock = std::make_unique<vovedi::ManualClock>();
        foundation.random = std::make_unique<vovedi::SeededRandom>(5);
        foundation.speechRecognizer = std::make_unique<vovedi::test::FakeSpeechRecognizer>();
        // Each voice made is recorded in g_callVoice before ownership passes to the caller, so the
        // driver always sees the latest voice through a raw pointer.
        foundation.makeTextToSpeech = [] {
            auto voice = std::make_unique<vovedi::test::FakeTextToSpeech>();
            vovedi::test::g_callVoice = voice.get();
            return voice;
        };
        m_services.push_back(std::make_unique<vovedi::AppServices>(std::move(foundation)));
        m_services.back()->attachTo(*engine);
        engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase()
    {
        m_services.clear();
        m_dirs.clear();
        // Cleared after the services are destroyed, so the pointer is not left to a voice they
        // owned.
        vovedi::test::g_callVoice = nullptr;
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
    std::vector<std::unique_ptr<vovedi::AppServices>> m_services;
};

QUICK_TEST_MAIN_WITH_SETUP(vovedi_call_screen, Setup)

#include "main.moc"
