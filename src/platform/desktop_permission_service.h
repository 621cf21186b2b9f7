#pragma once

// Permissions on the desktop: there is no permission prompt, so a permission counts as
// granted when an input device of its kind exists and as denied otherwise. The settings page
// is the desktop's sound settings, where one of the known programs is installed.

#include "platform/permission_service.h"

#include <QStringList>

#include <functional>

namespace vovedi {

class DesktopPermissionService final : public PermissionService {
public:
    // Whether an input device of the kind exists (QMediaDevices by default).
    using DeviceProbe = std::function<bool(Permission)>;

    // The sound settings programs tried in order, each as a program and its arguments.
    [[nodiscard]] static QList<QStringList> soundSettingsCommands();

    explicit DesktopPermissionService(DeviceProbe probe = {}, QStringList searchPaths = {});

    QCoro::Task<PermissionStatus> status(Permission permission) override;
    QCoro::Task<PermissionStatus> request(Permission permission) override;
    bool openAppSettings() override;

private:
    DeviceProbe m_probe;
    QStringList m_searchPaths;
};

} // namespace vovedi
