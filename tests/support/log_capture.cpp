/*
 * Installs a Qt message handler that copies each message into the most recently created live
 * LogCapture, under its mutex. Captures nest: each remembers the one it replaced and puts it back
 * on destruction, so they must end in reverse order. ShowUserContent sets the logging filter rules
 * for its lifetime.
 */
#include "log_capture.h"

#include "core/logging.h"

#include <atomic>
#include <cstdio>

namespace vovedi::test {
namespace {

std::atomic<LogCapture *> g_active {nullptr};

} // namespace

LogCapture::LogCapture() : m_outer(g_active.exchange(this))
{
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_active.store(m_outer);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qEnvironmentVariableIsSet("VOVEDI_TEST_LOG"))
        std::fprintf(stderr, "[%s] %s\n", context.category, qPrintable(text));
    // Messages are not passed on to the earlier handler; with no live capture they are dropped,
    // apart from the optional stderr copy.
    LogCapture *capture = g_active.load();
    if (!capture)
        return;
    std::lock_guard lock(capture->m_mutex);
    capture->m_lines.push_back({type, QString::fromUtf8(context.category), text});
}

QList<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so texts(), count() and dump() iterate without holding the lock.
    return m_lines;
}

QStringList LogCapture::texts() const
{
    QStringList texts;
    for (const Line &line : lines())
        texts.push_back(line.text);
    return texts;
}

bool LogCapture::contains(const QString &fragment) const
{
    return count(fragment) > 0;
}

int LogCapture::count(const QString &fragment) const
{
    int n = 0;
    for (const Line &line : lines())
        n += line.text.contains(fragment) ? 1 : 0;
    return n;
}

std::string LogCapture::dump() const
{
    std::string text;
    for (const Line &line : lines())
        text += "  [" + line.category.toStdString() + "] " + line.text.toStdString() + "\n";
    return text;
}

ShowUserContent::ShowUserContent()
{
    QLoggingCategory::setFilterRules(QString::fromLatin1(kUserContentLoggingRule));
}

ShowUserContent::~ShowUserContent()
{
    QLoggingCategory::setFilterRules(QString());
}

void LogCapture::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace vovedi::test
