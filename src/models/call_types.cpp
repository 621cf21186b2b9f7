/*
 * Maps each call state to its lower-case name; a value matching no enumerator falls past the
 * switch and gets an empty string.
 */
#include "models/call_types.h"

namespace vovedi {

QString callStateName(CallState state)
{
    switch (state) {
    case CallState::idle:
        return QStringLiteral("idle");
    case CallState::connecting:
        return QStringLiteral("connecting");
    case CallState::active:
        return QStringLiteral("active");
    case CallState::listening:
        return QStringLiteral("listening");
    case CallState::speaking:
        return QStringLiteral("speaking");
    case CallState::ending:
        return QStringLiteral("ending");
    }
    return {};
}

} // namespace vovedi
