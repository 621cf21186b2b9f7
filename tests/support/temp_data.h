#pragma once

// A fresh data directory per test, removed afterwards.

#include "platform/app_paths.h"

#include <QTemporaryDir>

namespace vovedi::test {

class TempData {
public:
    TempData() { m_dir.setAutoRemove(true); }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString file(const QString &name) const { return m_dir.filePath(name); }
    [[nodiscard]] AppPaths paths() const { return AppPaths::underDirectory(m_dir.path()); }

private:
    QTemporaryDir m_dir;
};

} // namespace vovedi::test
