#include "core/logging.h"

Q_LOGGING_CATEGORY(lcApp, "vovedi.app")
Q_LOGGING_CATEGORY(lcStore, "vovedi.store")
Q_LOGGING_CATEGORY(lcTheme, "vovedi.theme")
