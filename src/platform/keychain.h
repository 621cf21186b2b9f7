#pragma once

// The desktop's keychain as the secure store sees it: texts by service name and key.

#include "platform/secure_store.h"

namespace vovedi {

// No keychain can hold the secrets: no keychain service answers, or the one that answers has
// no collection to keep them in (a keyring started without its "login" collection). Unlike a
// keychain that answers and refuses (its prompt was cancelled), this is a reason to keep the
// secrets elsewhere.
class SecureStoreUnavailable : public SecureStoreError {
public:
    using SecureStoreError::SecureStoreError;
};

class Keychain {
public:
    virtual ~Keychain() = default;

    // nullopt when there is no such entry.
    virtual QCoro::Task<std::optional<QString>> read(QString service, QString key) = 0;
    virtual QCoro::Task<void> write(QString service, QString key, QString value) = 0;
    // An entry that is not there is not an error.
    virtual QCoro::Task<void> remove(QString service, QString key) = 0;
};

} // namespace vovedi
