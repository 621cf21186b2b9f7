#pragma once

// An in-memory secure store for tests: its contents can be read and seeded, every write is
// recorded, and reads or writes can be made to fail.

#include "platform/secure_store.h"

#include <QCoroSignal>
#include <QMap>
#include <QObject>
#include <QStringList>

namespace vovedi::test {

class FakeSecureStore : public QObject, public SecureStore {
    Q_OBJECT
    // While set, reads and writes wait until release() (a slow keychain, to see busy states).
    Q_PROPERTY(bool hold MEMBER hold)
public:
    QMap<QString, QString> values;
    QStringList writtenKeys;
    bool failReads = false;
    bool failWrites = false;
    bool hold = false;

    Q_INVOKABLE void release()
    {
        hold = false;
        Q_EMIT released();
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (hold)
            co_await qCoro(this, &FakeSecureStore::released);
        if (failReads)
            throw SecureStoreError("the keyring is locked");
        if (!values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        if (hold)
            co_await qCoro(this, &FakeSecureStore::released);
        if (failWrites)
            throw SecureStoreError("the keyring refused the write");
        writtenKeys.push_back(key);
        values.insert(key, value);
        co_return;
    }

Q_SIGNALS:
    void released();
};

} // namespace vovedi::test
