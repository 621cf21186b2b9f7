#pragma once

// The secure store's fallback where no keychain service runs: one small JSON file that only
// the user may read or write (mode 0600), replaced atomically on every write.

#include "platform/secure_store.h"

namespace vovedi {

class FileSecureStore final : public SecureStore {
public:
    explicit FileSecureStore(QString filePath);

    [[nodiscard]] const QString &filePath() const { return m_filePath; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

private:
    QString m_filePath;
};

} // namespace vovedi
