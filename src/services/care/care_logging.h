#pragma once

// The log category of the care features (the safety plan), shared by their services and screens.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCare)
