#include "app/vovedi_app.h"

#include "app/enter_key_activation.h"
#include "core/logging.h"
#include "screens/screen_state.h"

#include <QLocale>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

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

VovediApp::~VovediApp()
{
    m_backup.waitForFinished();
}

bool VovediApp::show()
{
    EnterKeyActivation::install(QCoreApplication::instance());
    m_engine.load(QUrl(QStringLiteral("qrc:/Vovedi/qml/Main.qml")));
    if (m_engine.rootObjects().isEmpty())
        return false;
    QObject::connect(&m_services.store(), &PreferenceStore::damageNoticed, m_engine.rootObjects().first(),
            [this] { showDamageNotices(); });
    showDamageNotices();
    if (auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first()))
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { startDailyBackup(); },
                Qt::SingleShotConnection);
    return true;
}

void VovediApp::startDailyBackup()
{
    const AppPaths paths = m_services.paths();
    const LocalDateTime now = m_services.clock().now();
    // A failed snapshot is only logged: it never touches the live files.
    m_backup.setFuture(QtConcurrent::run([paths, now] {
        try {
            if (const auto taken = backup::takeDailySnapshot(paths, now))
                qCInfo(lcBackup).noquote() << u"Backup taken: "_s + taken->folder;
        } catch (const std::exception &error) {
            qCWarning(lcBackup).noquote() << u"Backup failed: "_s + QString::fromUtf8(error.what());
        }
    }));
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
