#include "app/vovedi_app.h"

#include "app/enter_key_activation.h"
#include "screens/screen_state.h"
#include "services/backup/backup_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QQmlComponent>

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

// The icon font's package installs it as TrueType and as WOFF2, and Qt tends to take the WOFF2
// file, decompressed again at every start. Registered once the system's fonts are listed, the
// TrueType file is the one drawn; without it the system's choice stands. (Listing the families
// is work the first label would do anyway; asking for one family by name costs far more.)
void preferUncompressedIconFont()
{
    const QString trueType = u"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_s;
    if (QFile::exists(trueType) && QFontDatabase::families().contains(u"Material Icons"_s))
        QFontDatabase::addApplicationFont(trueType);
}

} // namespace

VovediApp::VovediApp(AppServices::Foundation foundation) : m_services(std::move(foundation))
{
    preferUncompressedIconFont();
    // One supported locale: English (United States), whatever the system's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_engine.setUiLanguage(QStringLiteral("en_US"));
    // The module's qmldir is compiled in at :/Vovedi/qmldir.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    m_services.attachTo(m_engine);
    QObject::connect(&m_engine, &QQmlEngine::quit, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);
    QObject::connect(&m_engine, &QQmlEngine::exit, QCoreApplication::instance(), &QCoreApplication::exit,
            Qt::QueuedConnection);
}

bool VovediApp::show()
{
    EnterKeyActivation::install(QCoreApplication::instance());
    QQmlComponent main(&m_engine, QUrl(QStringLiteral("qrc:/Vovedi/qml/Main.qml")), QQmlComponent::PreferSynchronous);
    m_window.reset(qobject_cast<QQuickWindow *>(main.create()));
    if (!m_window) {
        for (const QQmlError &error : main.errors())
            qCritical().noquote() << error.toString();
        return false;
    }
    QObject::connect(&m_services.store(), &PreferenceStore::damageNoticed, m_window.get(),
            [this] { showDamageNotices(); });
    // Both kinds in one message: the bar shows one at a time.
    QStringList notices;
    bool anyError = false;
    for (const auto &[notice, isError] : std::as_const(m_startupNotices)) {
        notices.push_back(notice);
        anyError = anyError || isError;
    }
    m_startupNotices.clear();
    const QStringList damage = m_services.store().takeDamageNotices();
    notices += damage;
    if (!notices.isEmpty())
        showInMessageBar(notices.join(QLatin1Char('\n')), anyError || !damage.isEmpty());
    auto &backups = m_services.get<BackupService>();
    QObject::connect(&backups, &BackupService::restartRequested, m_window.get(), [this] {
        m_restartRequested = true;
        QCoreApplication::quit();
    });
    // Today's snapshot once the window is drawn, so that it never delays the first frame.
    QObject::connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(),
            [&backups] { backups.startDailyBackup(); }, Qt::SingleShotConnection);
    return true;
}

void VovediApp::addStartupNotice(const QString &notice, bool isError)
{
    if (!m_window)
        m_startupNotices.push_back({notice, isError});
    else
        showInMessageBar(notice, isError);
}

void VovediApp::showDamageNotices()
{
    const QStringList notices = m_services.store().takeDamageNotices();
    if (!notices.isEmpty())
        showInMessageBar(notices.join(QLatin1Char('\n')), true);
}

void VovediApp::showInMessageBar(const QString &text, bool isError)
{
    if (!m_window)
        return;
    QObject *bar = m_window->findChild<QObject *>(QStringLiteral("messageBar"));
    if (!bar)
        return;
    // The bar's show(text, kind, durationMs, actionText, source).
    const auto kind = isError ? ScreenState::MessageKind::Error : ScreenState::MessageKind::Success;
    QMetaObject::invokeMethod(bar, "show", Q_ARG(QString, text), Q_ARG(int, static_cast<int>(kind)),
            Q_ARG(int, 10'000), Q_ARG(QString, QString()), Q_ARG(vovedi::ScreenState *, nullptr));
}

} // namespace vovedi
