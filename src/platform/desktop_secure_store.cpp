#include "platform/desktop_secure_store.h"

#include "core/logging.h"
#include "platform/system_keychain.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <utility>
#include <vector>

namespace vovedi {
namespace {

const QString kFolderIdKey = QStringLiteral("folder_id");
const QString kStoreKey = QStringLiteral("store");
const QString kKeychainChoice = QStringLiteral("keychain");
const QString kFileChoice = QStringLiteral("file");
// Written first under the folder's own name: it proves that the keychain can hold a secret,
// and tells a person looking at the keychain which folder the entries belong to.
const QString kFolderEntryKey = QStringLiteral("data_folder");

QString inFolder(const QString &dataDir, const char *name)
{
    return dataDir + QLatin1Char('/') + QLatin1String(name);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QStringList DesktopSecureStore::globalKeys()
{
    return {QStringLiteral("user_pin"), QStringLiteral("is_first_time"), QStringLiteral("biometric_enabled"),
            QStringLiteral("openai_api_key")};
}

DesktopSecureStore::DesktopSecureStore(
        std::unique_ptr<Keychain> keychain, const QString &dataDir, QStringList adoptableKeys)
    : m_keychain(std::move(keychain)),
      m_file(inFolder(QDir(dataDir).absolutePath(), kFallbackFileName)),
      m_folder(inFolder(QDir(dataDir).absolutePath(), kFolderFileName)),
      m_dataDir(QDir(dataDir).absolutePath()),
      m_adoptableKeys(std::move(adoptableKeys))
{
}

std::unique_ptr<DesktopSecureStore> DesktopSecureStore::forDataDirectory(const QString &dataDir)
{
    return std::make_unique<DesktopSecureStore>(std::make_unique<SystemKeychain>(), dataDir);
}

QCoro::Task<std::optional<QString>> DesktopSecureStore::read(QString key)
{
    co_await _ensureDecided();
    if (m_backend == Backend::file)
        co_return co_await m_file.read(key);
    co_return co_await m_keychain->read(m_service, key);
}

QCoro::Task<void> DesktopSecureStore::write(QString key, QString value)
{
    co_await _ensureDecided();
    if (m_backend == Backend::file)
        co_await m_file.write(key, value);
    else
        co_await m_keychain->write(m_service, key, value);
}

// One decision at a time: operations that start meanwhile wait for it, and share its failure.
QCoro::Task<void> DesktopSecureStore::_ensureDecided()
{
    if (m_backend != Backend::undecided)
        co_return;
    if (m_deciding) {
        co_await m_decisionWaiters.wait();
        if (m_backend == Backend::undecided)
            throw SecureStoreError(m_failedDecision.toStdString());
        co_return;
    }
    m_deciding = true;
    try {
        co_await _decide();
    } catch (const std::exception &error) {
        m_failedDecision = errorText(error);
        m_deciding = false;
        m_decisionWaiters.notifyAll();
        throw;
    }
    m_deciding = false;
    m_decisionWaiters.notifyAll();
}

QCoro::Task<void> DesktopSecureStore::_decide()
{
    std::optional<QString> id = co_await m_folder.read(kFolderIdKey);
    const std::optional<QString> chosen = co_await m_folder.read(kStoreKey);
    if (id && !id->isEmpty())
        m_service = QLatin1String(kGlobalServiceName) + QLatin1Char('/') + *id;
    if (chosen == kFileChoice) {
        _choose(Backend::file, QStringLiteral("chosen for this data folder"));
        co_return;
    }
    if (chosen == kKeychainChoice && !m_service.isEmpty()) {
        _choose(Backend::keychain, QString());
        co_return;
    }

    // Undecided. The identity is kept before anything is put under it, so that a run
    // interrupted from here on finds the same entries again.
    if (m_service.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_await m_folder.write(kFolderIdKey, *id);
        m_service = QLatin1String(kGlobalServiceName) + QLatin1Char('/') + *id;
    }
    // An earlier run without a keychain already keeps this folder's secrets in the file.
    if (QFile::exists(m_file.filePath())) {
        co_await m_folder.write(kStoreKey, kFileChoice);
        _choose(Backend::file, QStringLiteral("chosen for this data folder"));
        co_return;
    }

    const QString global = QLatin1String(kGlobalServiceName);
    std::vector<std::pair<QString, QString>> adopted;
    QString unavailable;
    try {
        for (const QString &key : std::as_const(m_adoptableKeys)) {
            if (const std::optional<QString> value = co_await m_keychain->read(global, key))
                adopted.emplace_back(key, *value);
        }
        co_await m_keychain->write(m_service, kFolderEntryKey, m_dataDir);
        for (const auto &[key, value] : adopted)
            co_await m_keychain->write(m_service, key, value);
    } catch (const SecureStoreUnavailable &error) {
        unavailable = errorText(error);
    }

    if (unavailable.isEmpty()) {
        // Copied before they are removed, and removed before the choice is kept: a run that
        // stops in between decides again and finds them under this folder's name.
        for (const auto &entry : adopted)
            co_await m_keychain->remove(global, entry.first);
        co_await m_folder.write(kStoreKey, kKeychainChoice);
        _choose(Backend::keychain, QString());
    } else {
        // Global entries stay where they are: copied into this folder's file while they could
        // not be removed, they would be found again by the next folder.
        adopted.clear();
        co_await m_folder.write(kStoreKey, kFileChoice);
        _choose(Backend::file, QStringLiteral("no keychain can hold the secrets: ") + unavailable);
    }
    if (!adopted.empty())
        qCInfo(lcSecureStore).noquote()
                << QStringLiteral("Secure store: adopted %1 entries kept under the global name %2")
                           .arg(adopted.size())
                           .arg(global);
}

void DesktopSecureStore::_choose(Backend backend, const QString &reason)
{
    m_backend = backend;
    if (backend == Backend::keychain)
        qCInfo(lcSecureStore).noquote()
                << QStringLiteral("Secure store: the system keychain, service ") + m_service;
    else
        qCInfo(lcSecureStore).noquote() << QStringLiteral("Secure store: the private file ") + m_file.filePath()
                        + QStringLiteral(" (") + reason + QStringLiteral(")");
}

} // namespace vovedi
