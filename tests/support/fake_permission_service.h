/*
 * Answers status() and request() with the status the test set, counts camera requests and settings
 * openings, and maps the camera status to and from short QML names.
 */
#pragma once

// Permissions as a test sets them; requests are counted.

#include "platform/permission_service.h"

#include <QObject>

namespace vovedi::test {

class FakePermissionService : public QObject, public PermissionService {
    Q_OBJECT
    // For QML tests: "granted", "denied", "restricted", "limited", "permanentlyDenied".
    Q_PROPERTY(QString camera READ cameraName WRITE setCameraName)
    Q_PROPERTY(int cameraRequests MEMBER cameraRequests)
public:
    PermissionStatus camera = PermissionStatus::granted;
    PermissionStatus microphone = PermissionStatus::granted;
    int cameraRequests = 0;
    int settingsOpened = 0;

    QCoro::Task<PermissionStatus> status(Permission permission) override
    {
        co_return permission == Permission::camera ? camera : microphone;
    }
    QCoro::Task<PermissionStatus> request(Permission permission) override
    {
        // Only camera requests are counted; a microphone request is answered but leaves no trace.
        if (permission == Permission::camera)
            ++cameraRequests;
        co_return permission == Permission::camera ? camera : microphone;
    }
    bool openAppSettings() override
    {
        ++settingsOpened;
        return true;
    }

    // Keeps the text after the first dot of toString(), the form setCameraName() accepts.
    [[nodiscard]] QString cameraName() const { return toString(camera).section(QLatin1Char('.'), 1); }
    void setCameraName(const QString &name)
    {
        for (PermissionStatus status :
                {PermissionStatus::denied, PermissionStatus::granted, PermissionStatus::restricted,
                        PermissionStatus::limited, PermissionStatus::permanentlyDenied})
            if (toString(status).endsWith(QLatin1Char('.') + name))
                camera = status;
    }
};

} // namespace vovedi::test
