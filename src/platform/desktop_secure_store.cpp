#include "platform/desktop_secure_store.h"

#include "platform/file_secure_store.h"
#include "platform/keychain_secure_store.h"

#include <QLoggingCategory>

namespace vovedi {
namespace {

Q_LOGGING_CATEGORY(lcSecureStore, "vovedi.securestore")

} // namespace

DesktopSecureStore::DesktopSecureStore(std::unique_ptr<SecureStore> keychain, QString fallbackFile)
    : m_keychain(std::move(keychain)),
      m_file(std::make_unique<FileSecureStore>(fallbackFile)),
      m_fallbackFile(std::move(fallbackFile))
{
}

std::unique_ptr<DesktopSecureStore> DesktopSecureStore::forDataDirectory(const QString &dataDir)
{
    return std::make_unique<DesktopSecureStore>(std::make_unique<KeychainSecureStore>(),
            dataDir + QLatin1Char('/') + QLatin1String(kFallbackFileName));
}

void DesktopSecureStore::useKeychain()
{
    if (m_backend != Backend::undecided)
        return;
    m_backend = Backend::keychain;
    qCInfo(lcSecureStore).noquote() << QStringLiteral("Secure store: the system keychain");
}

void DesktopSecureStore::useFile(const QString &reason)
{
    if (m_backend != Backend::undecided)
        return;
    m_backend = Backend::file;
    qCInfo(lcSecureStore).noquote() << QStringLiteral("Secure store: the private file ") + m_fallbackFile
                    + QStringLiteral(" (no keychain service: ") + reason + QStringLiteral(")");
}

QCoro::Task<std::optional<QString>> DesktopSecureStore::read(QString key)
{
    if (m_backend != Backend::file) {
        try {
            std::optional<QString> value = co_await m_keychain->read(key);
            useKeychain();
            co_return value;
        } catch (const SecureStoreUnavailable &error) {
            if (m_backend == Backend::keychain)
                throw; // it answered before: a passing fault, not a reason to switch stores
            useFile(QString::fromUtf8(error.what()));
        }
    }
    co_return co_await m_file->read(key);
}

QCoro::Task<void> DesktopSecureStore::write(QString key, QString value)
{
    if (m_backend != Backend::file) {
        try {
            co_await m_keychain->write(key, value);
            useKeychain();
            co_return;
        } catch (const SecureStoreUnavailable &error) {
            if (m_backend == Backend::keychain)
                throw;
            useFile(QString::fromUtf8(error.what()));
        }
    }
    co_await m_file->write(key, value);
}

} // namespace vovedi
