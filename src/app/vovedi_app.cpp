#include "app/vovedi_app.h"

#include "screens/screen_state.h"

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
    if (m_engine.rootObjects().isEmpty())
        return false;
    QObject::connect(&m_services.store(), &PreferenceStore::damageNoticed, m_engine.rootObjects().first(),
            [this] { showDamageNotices(); });
    showDamageNotices();
    return true;
}

void VovediApp::showDamageNotices()
{
    const QStringList notices = m_services.store().takeDamageNotices();
    if (notices.isEmpty() || m_engine.rootObjects().isEmpty())
        return;
    QObject *bar = m_engine.rootObjects().first()->findChild<QObject *>(QStringLiteral("messageBar"));
    if (!bar)
        return;
    // The bar's show(text, kind, durationMs, actionText, source).
    const int kErrorKind = static_cast<int>(ScreenState::MessageKind::Error);
    QMetaObject::invokeMethod(bar, "show", Q_ARG(QString, notices.join(QLatin1Char('\n'))),
            Q_ARG(int, kErrorKind), Q_ARG(int, 10'000), Q_ARG(QString, QString()),
            Q_ARG(vovedi::ScreenState *, nullptr));
}

} // namespace vovedi
