/*
 * Names each permission status as its enumeration's type dot value.
 */
#include "platform/permission_service.h"

namespace vovedi {

QString toString(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::denied:
        return QStringLiteral("PermissionStatus.denied");
    case PermissionStatus::granted:
        return QStringLiteral("PermissionStatus.granted");
    case PermissionStatus::restricted:
        return QStringLiteral("PermissionStatus.restricted");
    case PermissionStatus::limited:
        return QStringLiteral("PermissionStatus.limited");
    case PermissionStatus::permanentlyDenied:
        return QStringLiteral("PermissionStatus.permanentlyDenied");
    }
    // Reached only for a value cast from an integer outside the five listed, which no case
    // matches.
    return QStringLiteral("PermissionStatus.unknown");
}

} // namespace vovedi
