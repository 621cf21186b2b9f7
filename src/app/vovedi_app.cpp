#include "app/vovedi_app.h"

#include <QLocale>

namespace vovedi {

VovediApp::VovediApp(AppServices::Foundation foundation) : m_services(std::move(foundation))
{
    // One supported locale: English (United States), whatever the system's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_engine.setUiLanguage(QStringLiteral("en_US"));
    // The module's qmldir is compiled in at :/Vovedi/qmldir.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    m_services.attachTo(m_engine);
}

bool VovediApp::show()
{
    m_engine.load(QUrl(QStringLiteral("qrc:/Vovedi/qml/Main.qml")));
    return !m_engine.rootObjects().isEmpty();
}

} // namespace vovedi
