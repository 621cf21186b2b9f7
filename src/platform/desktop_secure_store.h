#pragma once

// The secure store of the desktop application, tied to one data folder: a new or emptied
// folder starts without secrets, and two folders never share them.
//
// The folder keeps its identity and the choice of store in a small private file. The first
// operation on a folder without a choice decides: the system keychain when it can hold a
// secret, otherwise (no keychain service, or one without a collection to keep it in) the
// private file beside the data. The choice is logged once per run and kept for the folder, so
// the secrets are always looked for where they were put. A keychain that answers and refuses
// (its prompt was cancelled) is reported as a failure, and the folder stays undecided.
//
// In the keychain, the folder's entries live under the service name "Vovedi/<folder id>".
// Entries that an earlier version kept under the one global name "Vovedi" are adopted (moved)
// by the first folder that chooses the keychain, so no existing user loses the PIN and no
// second folder finds it. A folder that chooses the file leaves them alone: a keychain that
// cannot store cannot be trusted to remove them either.

#include "core/wait_list.h"
#include "platform/file_secure_store.h"
#include "platform/keychain.h"

#include <QStringList>

#include <memory>

namespace vovedi {

class DesktopSecureStore final : public SecureStore {
public:
    // The secrets, where no keychain can hold them.
    static constexpr auto kFallbackFileName = "secure_store.json";
    // The folder's identity and its choice of store.
    static constexpr auto kFolderFileName = "secure_store_folder.json";
    static constexpr auto kGlobalServiceName = "Vovedi";
    // The keys an earlier version kept under the global name.
    [[nodiscard]] static QStringList globalKeys();

    DesktopSecureStore(std::unique_ptr<Keychain> keychain, const QString &dataDir,
            QStringList adoptableKeys = globalKeys());
    // The desktop session's keychain, for the folder dataDir.
    [[nodiscard]] static std::unique_ptr<DesktopSecureStore> forDataDirectory(const QString &dataDir);

    enum class Backend { undecided, keychain, file };
    [[nodiscard]] Backend backend() const { return m_backend; }
    // The keychain service name of this folder's entries, once the folder's identity is known.
    [[nodiscard]] const QString &keychainService() const { return m_service; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

private:
    QCoro::Task<void> _ensureDecided();
    QCoro::Task<void> _decide();
    void _choose(Backend backend, const QString &reason);

    std::unique_ptr<Keychain> m_keychain;
    FileSecureStore m_file;
    FileSecureStore m_folder;
    QString m_dataDir;
    QStringList m_adoptableKeys;
    QString m_service;
    Backend m_backend = Backend::undecided;
    bool m_deciding = false;
    QString m_failedDecision;
    WaitList m_decisionWaiters;
};

} // namespace vovedi
