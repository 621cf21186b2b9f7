#pragma once

// Runs a coroutine to its end from a plain test body.

#include <QCoroTask>

namespace vovedi::test {

template<typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace vovedi::test
