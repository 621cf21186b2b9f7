#pragma once

// Desktop notifications that go nowhere; what was asked for is kept for the test to read.

#include "platform/desktop_notifier.h"

#include <QStringList>

namespace vovedi::test {

class FakeNotifier : public Notifier {
public:
    void notify(const QString &summary, const QString &body) override { shown.push_back(summary + u" | " + body); }

    QStringList shown;
};

} // namespace vovedi::test
