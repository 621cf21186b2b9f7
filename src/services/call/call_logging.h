#pragma once

// The voice call's log category, shared by the call service and its helpers.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCall)
