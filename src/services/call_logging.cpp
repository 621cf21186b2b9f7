/*
 * Defines the call services' log category, named vovedi.call.
 */
#include "services/call_logging.h"

Q_LOGGING_CATEGORY(lcCall, "vovedi.call")
