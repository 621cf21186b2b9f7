/*
 * Defines the call's log category, which the header declares, as "vovedi.call".
 */
#include "services/call/call_logging.h"

Q_LOGGING_CATEGORY(lcCall, "vovedi.call")
