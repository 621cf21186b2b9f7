/*
 * Answers microphone and camera permission questions on the desktop, where there is no permission
 * prompt. A permission counts as granted when the probe finds an input device for it, and request
 * gives the same answer as status. openAppSettings starts the first sound settings program it can
 * find.
 */
#include "platform/desktop_permission_service.h"

#include "core/logging.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>

namespace vovedi {
namespace {

bool hasMediaInput(Permission permission)
{
    // Any permission other than microphone is checked against the video inputs.
    return permission == Permission::microphone ? !QMediaDevices::audioInputs().isEmpty()
                                                : !QMediaDevices::videoInputs().isEmpty();
}

} // namespace

QList<QStringList> DesktopPermissionService::soundSettingsCommands()
{
    return {
            {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
            {QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")},
            {QStringLiteral("pavucontrol")},
            {QStringLiteral("pavucontrol-qt")},
            {QStringLiteral("mate-volume-control")},
    };
}

DesktopPermissionService::DesktopPermissionService(DeviceProbe probe, QStringList searchPaths)
    : m_probe(probe ? std::move(probe) : DeviceProbe(&hasMediaInput)), m_searchPaths(std::move(searchPaths))
{
}

QCoro::Task<PermissionStatus> DesktopPermissionService::status(Permission permission)
{
    co_return m_probe(permission) ? PermissionStatus::granted : PermissionStatus::denied;
}

QCoro::Task<PermissionStatus> DesktopPermissionService::request(Permission permission)
{
    // Nothing to ask on the desktop: the answer is what the devices allow.
    co_return co_await status(permission);
}

bool DesktopPermissionService::openAppSettings()
{
    for (const QStringList &command : soundSettingsCommands()) {
        // Commands are tried in list order; the first element is the program, the rest its
        // arguments. With an empty search list QStandardPaths looks in the system PATH.
        const QString program = QStandardPaths::findExecutable(command.first(), m_searchPaths);
        if (program.isEmpty())
            continue;
        // A program that is found but fails to start moves on to the next command.
        if (QProcess::startDetached(program, command.mid(1))) {
            qCInfo(lcPermissions).noquote() << QStringLiteral("Opened the sound settings with ") + program;
            return true;
        }
    }
    qCInfo(lcPermissions).noquote() << QStringLiteral("No sound settings program found to open");
    return false;
}

} // namespace vovedi
