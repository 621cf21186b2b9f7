// Qt Quick Test entry point: every test file gets an engine with its own AppServices over a
// fresh temporary data directory, the Material style and the compiled-in Vovedi module.

#include "app/app_services.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VovediPlugin)

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_dirs.push_back(std::make_unique<QTemporaryDir>());
        m_services.push_back(std::make_unique<vovedi::AppServices>(
                vovedi::AppServices::Foundation {vovedi::AppPaths::underDirectory(m_dirs.back()->path())}));
        m_services.back()->attachTo(*engine);
        engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase()
    {
        m_services.clear();
        m_dirs.clear();
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
    std::vector<std::unique_ptr<vovedi::AppServices>> m_services;
};

QUICK_TEST_MAIN_WITH_SETUP(vovedi_qml, Setup)

#include "main.moc"
