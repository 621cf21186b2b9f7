#pragma once

// The platform-protected store of small secrets: texts by key. Only the access service uses
// it. Reads and writes are asynchronous because the desktop keychain answers over D-Bus.

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vovedi {

class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecureStore {
public:
    virtual ~SecureStore() = default;

    // nullopt when the key holds nothing; throws SecureStoreError when the store cannot answer.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throws SecureStoreError when the value could not be stored.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
};

} // namespace vovedi
