/*
 * Defines the care log category declared in the header, named vovedi.care.
 */
#include "services/care/care_logging.h"

Q_LOGGING_CATEGORY(lcCare, "vovedi.care")
