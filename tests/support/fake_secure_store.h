#pragma once

// An in-memory secure store for tests: its contents can be read and seeded, every write is
// recorded, and reads or writes can be made to fail.

#include "platform/secure_store.h"

#include <QMap>
#include <QObject>
#include <QStringList>

namespace vovedi::test {

class FakeSecureStore : public QObject, public SecureStore {
    Q_OBJECT
public:
    QMap<QString, QString> values;
    QStringList writtenKeys;
    bool failReads = false;
    bool failWrites = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failReads)
            throw SecureStoreError("the keyring is locked");
        if (!values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        if (failWrites)
            throw SecureStoreError("the keyring refused the write");
        writtenKeys.push_back(key);
        values.insert(key, value);
        co_return;
    }
};

} // namespace vovedi::test
