#pragma once

// The journal's log category, shared by the database and the journal screen.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcJournal)
