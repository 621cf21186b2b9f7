// Qt Quick Test entry point: every test file gets an engine with its own AppServices over a
// fresh temporary data directory, the Material style and the compiled-in Vovedi module.

#include "app/app_services.h"
#include "app/enter_key_activation.h"
#include "qml_test_platform.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// Links in the statically built Vovedi QML module, so test files can import it without a plugin on
// disk.
Q_IMPORT_QML_PLUGIN(VovediPlugin)

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Runs once, before any engine exists. It sets the Material style, installs Enter-key
    // activation on the application and registers the test platform's QML type.
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        vovedi::EnterKeyActivation::install(QCoreApplication::instance());
        vovedi::test::QmlTestPlatform::registerQmlType();
    }

    // Called once per test file's engine. Each engine gets its own temporary folder, test platform
    // and AppServices. They are kept in the vectors so they outlive the engine's tests.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_dirs.push_back(std::make_unique<QTemporaryDir>());
        m_platforms.push_back(std::make_unique<vovedi::test::QmlTestPlatform>());
        m_services.push_back(std::make_unique<vovedi::AppServices>(
                m_platforms.back()->makeFoundation(vovedi::AppPaths::underDirectory(m_dirs.back()->path()))));
        m_services.back()->attachTo(*engine);
        m_platforms.back()->attach(*m_services.back(), *engine);
        engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase()
    {
        // Services go first, then the platforms attached to them, then the folders they were built
        // over.
        m_services.clear();
        m_platforms.clear();
        m_dirs.clear();
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
    std::vector<std::unique_ptr<vovedi::test::QmlTestPlatform>> m_platforms;
    std::vector<std::unique_ptr<vovedi::AppServices>> m_services;
};

QUICK_TEST_MAIN_WITH_SETUP(vovedi_qml, Setup)

#include "main.moc"
