#pragma once

// Hands the application's clock to screen states that QML creates, so that their waits and
// timers run on the same clock as the services (a manual clock in tests).

#include "core/clock.h"

#include <QObject>
#include <QtQmlIntegration>

namespace vovedi {

class ScreenClock : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit ScreenClock(Clock &clock, QObject *parent = nullptr) : QObject(parent), m_clock(clock) { }

    [[nodiscard]] Clock &clock() const { return m_clock; }

private:
    Clock &m_clock;
};

} // namespace vovedi
