#pragma once

// The secure store of the desktop application: the system keychain when a keychain service
// answers, otherwise a private file in the data directory. The choice is made by the first
// operation of the run, logged once, and kept for the rest of the run.

#include "platform/secure_store.h"

#include <memory>

namespace vovedi {

class DesktopSecureStore final : public SecureStore {
public:
    static constexpr auto kFallbackFileName = "secure_store.json";

    // The keychain (KeychainSecureStore, or a stand-in in tests) and the fallback file's path.
    DesktopSecureStore(std::unique_ptr<SecureStore> keychain, QString fallbackFile);
    // The real keychain, falling back to a file in dataDir.
    [[nodiscard]] static std::unique_ptr<DesktopSecureStore> forDataDirectory(const QString &dataDir);

    enum class Backend { undecided, keychain, file };
    [[nodiscard]] Backend backend() const { return m_backend; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

private:
    void useKeychain();
    void useFile(const QString &reason);

    std::unique_ptr<SecureStore> m_keychain;
    std::unique_ptr<SecureStore> m_file;
    QString m_fallbackFile;
    Backend m_backend = Backend::undecided;
};

} // namespace vovedi
