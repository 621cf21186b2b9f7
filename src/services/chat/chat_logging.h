#pragma once

// The chat's log category ("vovedi.chat"), shared by the chat service, the remote model
// client and the sound server client.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcChat)
