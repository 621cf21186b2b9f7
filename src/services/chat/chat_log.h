#pragma once

// The chat folder's log lines: plain ones and errors under vovedi.chat, and the lines that carry
// the user's words or the companion's reply under vovedi.chat.content, which is off by default.

#include "core/logging.h"

#include <QString>

#include <exception>

namespace vovedi::chat_log {

inline void log(const QString &line)
{
    qCInfo(lcChat).noquote() << line;
}

inline void logError(const QString &line)
{
    qCWarning(lcChat).noquote() << line;
}

inline void logContent(const QString &line)
{
    qCInfo(lcChatContent).noquote() << line;
}

inline QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace vovedi::chat_log
