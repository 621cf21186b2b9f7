#include "app/vovedi_app.h"

#include "app/enter_key_activation.h"
#include "screens/screen_state.h"
#include "services/backup/backup_service.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQuickWindow>

namespace vovedi {

using namespace Qt::StringLiterals;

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
    EnterKeyActivation::install(QCoreApplication::instance());
    m_engine.load(QUrl(QStringLiteral("qrc:/Vovedi/qml/Main.qml")));
    if (m_engine.rootObjects().isEmpty())
        return false;
    QObject::connect(&m_services.store(), &PreferenceStore::damageNoticed, m_engine.rootObjects().first(),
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
    QObject::connect(&backups, &BackupService::restartRequested, m_engine.rootObjects().first(), [this] {
        m_restartRequested = true;
        QCoreApplication::quit();
    });
    // Today's snapshot once the window is drawn, so that it never delays the first frame.
    if (auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first()))
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&backups] { backups.startDailyBackup(); },
                Qt::SingleShotConnection);
    return true;
}

void VovediApp::addStartupNotice(const QString &notice, bool isError)
{
    if (m_engine.rootObjects().isEmpty())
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
    if (m_engine.rootObjects().isEmpty())
        return;
    QObject *bar = m_engine.rootObjects().first()->findChild<QObject *>(QStringLiteral("messageBar"));
    if (!bar)
        return;
    // The bar's show(text, kind, durationMs, actionText, source).
    const auto kind = isError ? ScreenState::MessageKind::Error : ScreenState::MessageKind::Success;
    QMetaObject::invokeMethod(bar, "show", Q_ARG(QString, text), Q_ARG(int, static_cast<int>(kind)),
            Q_ARG(int, 10'000), Q_ARG(QString, QString()), Q_ARG(vovedi::ScreenState *, nullptr));
}

} // namespace vovedi
