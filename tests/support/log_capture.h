#pragma once

// Collects the log lines written while it lives, for tests that check what was logged.
// Lines are kept, not printed; set VOVEDI_TEST_LOG=1 to print them as well.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace vovedi::test {

class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QList<Line> lines() const;
    [[nodiscard]] QStringList texts() const;
    // True when some line contains the fragment.
    [[nodiscard]] bool contains(const QString &fragment) const;
    // How many lines contain the fragment.
    [[nodiscard]] int count(const QString &fragment) const;
    // Every captured line, one per row, for failure messages.
    [[nodiscard]] std::string dump() const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable std::mutex m_mutex;
    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr;
};

// While it lives, the lines that carry the user's words are logged too (they are off by
// default), as with QT_LOGGING_RULES="*.content=true" or vovedi-cli --verbose.
class ShowUserContent {
public:
    ShowUserContent();
    ~ShowUserContent();
    ShowUserContent(const ShowUserContent &) = delete;
    ShowUserContent &operator=(const ShowUserContent &) = delete;
};

} // namespace vovedi::test
