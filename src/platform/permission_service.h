#pragma once

// The platform's permissions for the microphone and the camera, and the way to the
// application's settings page where the user can change them.

#include <QCoroTask>
#include <QString>

namespace vovedi {

enum class Permission { microphone, camera };

enum class PermissionStatus { denied, granted, restricted, limited, permanentlyDenied };

// "PermissionStatus.granted": the enumeration's type dot value.
[[nodiscard]] QString toString(PermissionStatus status);

class PermissionService {
public:
    virtual ~PermissionService() = default;

    virtual QCoro::Task<PermissionStatus> status(Permission permission) = 0;
    // Asks the user where the platform has a prompt; answers with the resulting status.
    virtual QCoro::Task<PermissionStatus> request(Permission permission) = 0;
    // Opens the page where the user can grant the permissions; false when there is none.
    virtual bool openAppSettings() = 0;
};

} // namespace vovedi
