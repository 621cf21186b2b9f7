#pragma once

// Whether an object still lives after a wait. A coroutine of a QObject takes one before its
// first co_await and looks at it after each, before it touches a member:
//
//     const AliveGuard alive(this);
//     co_await something;
//     if (!alive)
//         co_return;

#include <QObject>
#include <QPointer>

namespace vovedi {

class AliveGuard {
public:
    explicit AliveGuard(const QObject *object) : m_object(const_cast<QObject *>(object)) { }
    [[nodiscard]] explicit operator bool() const { return !m_object.isNull(); }

private:
    QPointer<QObject> m_object;
};

} // namespace vovedi
