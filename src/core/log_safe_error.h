#pragma once

// An exception's text for a log line about stored data. The JSON parser ends its messages with
// the text it last read ("...; last read: '\"my note'"), which is the user's own words when a
// stored entry is damaged; that part never reaches the log.

#include <QString>

#include <exception>

namespace vovedi {

[[nodiscard]] inline QString logSafeError(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    const qsizetype lastRead = text.indexOf(QStringLiteral("; last read:"));
    if (lastRead >= 0)
        text.truncate(lastRead);
    return text;
}

} // namespace vovedi
