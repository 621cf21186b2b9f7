/*
 * Defines the lcJournal log category under the name vovedi.journal.
 */
#include "services/journal/journal_logging.h"

Q_LOGGING_CATEGORY(lcJournal, "vovedi.journal")
