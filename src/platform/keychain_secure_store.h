#pragma once

// The secure store in the desktop's keychain (the Secret Service on Linux) through QtKeychain,
// every entry under one service name of our own.

#include "platform/secure_store.h"

namespace vovedi {

// No keychain service answered at all (as opposed to one that answered with an error).
class SecureStoreUnavailable : public SecureStoreError {
public:
    using SecureStoreError::SecureStoreError;
};

class KeychainSecureStore final : public SecureStore {
public:
    static constexpr auto kDefaultServiceName = "Vovedi";

    explicit KeychainSecureStore(QString serviceName = QString::fromLatin1(kDefaultServiceName));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

private:
    QString m_serviceName;
};

} // namespace vovedi
