// The keychain against a real gnome-keyring Secret Service on a private session bus (through
// run-with-keyring.sh, with or without its "login" collection), and against no Secret Service.

#include "platform/desktop_secure_store.h"
#include "platform/system_keychain.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QFile>

#include <gtest/gtest.h>

using vovedi::DesktopSecureStore;
using vovedi::SystemKeychain;
using vovedi::test::run;

namespace {

const QString kPin = QStringLiteral("user_pin");

// True when the wrapper started a keyring and its login collection matches withLogin. Only the
// exact value "1" in VOVEDI_KEYRING_LOGIN counts as a login collection. For example,
// keyringRunning(false) holds with VOVEDI_KEYRING_RUNNING set and VOVEDI_KEYRING_LOGIN unset.
bool keyringRunning(bool withLogin)
{
    return qEnvironmentVariableIsSet("VOVEDI_KEYRING_RUNNING")
            && (qEnvironmentVariable("VOVEDI_KEYRING_LOGIN") == QLatin1String("1")) == withLogin;
}

// Where the desktop store's private fallback file would sit in this data folder.
QString fallbackFile(const vovedi::test::TempData &data)
{
    return data.file(QString::fromLatin1(DesktopSecureStore::kFallbackFileName));
}

} // namespace

TEST(KeychainWithSecretService, KeepsEntriesApartByServiceName)
{
    if (!keyringRunning(true))
        GTEST_SKIP() << "needs a Secret Service with a login collection: run through run-with-keyring.sh";
    SystemKeychain keychain;
    const QString service = QStringLiteral("VovediTest");
    EXPECT_EQ(run(keychain.read(service, kPin)), std::nullopt);
    run(keychain.write(service, kPin, QStringLiteral("$argon2id$first")));
    run(keychain.write(service, kPin, QStringLiteral("$argon2id$second")));
    EXPECT_EQ(run(keychain.read(service, kPin)), QStringLiteral("$argon2id$second"));
    // The same key under another service name stays absent, so entries are kept apart by service
    // name.
    EXPECT_EQ(run(keychain.read(QStringLiteral("SomeoneElse"), kPin)), std::nullopt);
    run(keychain.remove(service, kPin));
    // Removing a key that is already gone must not throw.
    run(keychain.remove(service, kPin)); // nothing left to remove is no error
    EXPECT_EQ(run(keychain.read(service, kPin)), std::nullopt);
}

TEST(KeychainWithSecretService, FoldersAdoptTheGlobalEntriesOnceAndKeepTheirOwn)
{
    if (!keyringRunning(true))
        GTEST_SKIP() << "needs a Secret Service with a login collection: run through run-with-keyring.sh";
    SystemKeychain keychain;
    const QString global = QString::fromLatin1(DesktopSecureStore::kGlobalServiceName);
    // An entry under the shared global service name, which the first folder store is expected to
    // take over.
    run(keychain.write(global, kPin, QStringLiteral("$argon2id$from-before")));

    vovedi::test::TempData first;
    vovedi::test::TempData second;
    vovedi::test::LogCapture log;
    auto adopting = DesktopSecureStore::forDataDirectory(first.path());
    // The first folder store reads the global entry through its own read. The next two checks show
    // it was moved rather than copied: gone from the global name, present under the store's own
    // keychainService().
    EXPECT_EQ(run(adopting->read(kPin)), QStringLiteral("$argon2id$from-before"));
    EXPECT_EQ(adopting->backend(), DesktopSecureStore::Backend::keychain);
    EXPECT_EQ(run(keychain.read(global, kPin)), std::nullopt) << "moved out of the global name";
    EXPECT_EQ(run(keychain.read(adopting->keychainService(), kPin)), QStringLiteral("$argon2id$from-before"));

    auto other = DesktopSecureStore::forDataDirectory(second.path());
    // The second folder finds nothing: the global entry was taken by the first folder, so adoption
    // happens once.
    EXPECT_EQ(run(other->read(kPin)), std::nullopt);
    run(other->write(kPin, QStringLiteral("$argon2id$second")));
    // A fresh store over the first folder still reads its own value, not the one the second folder
    // wrote.
    EXPECT_EQ(run(DesktopSecureStore::forDataDirectory(first.path())->read(kPin)),
            QStringLiteral("$argon2id$from-before"));
    EXPECT_FALSE(QFile::exists(fallbackFile(first)));
    EXPECT_FALSE(QFile::exists(fallbackFile(second)));
    // One keychain log line per store made: the adopting store, the other store and the reopened
    // first store.
    EXPECT_EQ(log.count(QStringLiteral("Secure store: the system keychain")), 3) << log.dump();
}

TEST(KeychainWithoutLoginCollection, CannotStoreSoTheFolderUsesThePrivateFile)
{
    if (!keyringRunning(false))
        GTEST_SKIP() << "needs a Secret Service without a login collection: "
                        "run through run-with-keyring.sh --no-login-collection";
    SystemKeychain keychain;
    // Without a login collection a read still answers absent instead of throwing.
    EXPECT_EQ(run(keychain.read(QStringLiteral("VovediTest"), kPin)), std::nullopt) << "reads still answer";
    try {
        run(keychain.write(QStringLiteral("VovediTest"), kPin, QStringLiteral("$argon2id$hash")));
        ADD_FAILURE() << "the write was stored";
    } catch (const vovedi::SecureStoreUnavailable &error) {
        // Only a write fails, and its SecureStoreUnavailable message names the missing login
        // collection's path.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("collection/login"))) << error.what();
    }

    // The PIN setup: the first-use flags are read, then the PIN is written.
    vovedi::test::TempData data;
    vovedi::test::LogCapture log;
    auto store = DesktopSecureStore::forDataDirectory(data.path());
    // The first-use flag reads as absent, as on a first run, before the PIN is written.
    EXPECT_EQ(run(store->read(QStringLiteral("is_first_time"))), std::nullopt);
    run(store->write(kPin, QStringLiteral("$argon2id$hash")));
    // Because the write could not go to the keychain, the store ends on the private file.
    EXPECT_EQ(store->backend(), DesktopSecureStore::Backend::file);
    // A new store over the same folder reads the PIN back from that file.
    EXPECT_EQ(run(DesktopSecureStore::forDataDirectory(data.path())->read(kPin)),
            QStringLiteral("$argon2id$hash"));
    // Two stores were made over the folder, so the fallback line with the file's path appears
    // twice, once each.
    EXPECT_EQ(log.count(QStringLiteral("Secure store: the private file ") + fallbackFile(data)), 2)
            << "once per run:\n"
            << log.dump();
}

TEST(KeychainWithoutSecretService, CountsAsUnavailableAndTheFolderUsesThePrivateFile)
{
    if (qEnvironmentVariableIsSet("VOVEDI_KEYRING_RUNNING"))
        GTEST_SKIP() << "a Secret Service is running";
    vovedi::test::TempData data;
    // No session bus at all, as on a bare desktop or a CI runner.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QFile::encodeName(QStringLiteral("unix:path=") + data.file(QStringLiteral("no-bus"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(data.path()));
    qunsetenv("DISPLAY");

    // With no bus, SystemKeychain's read throws SecureStoreUnavailable rather than answering
    // absent.
    EXPECT_THROW(run(SystemKeychain().read(QStringLiteral("Vovedi"), kPin)), vovedi::SecureStoreUnavailable);

    vovedi::test::LogCapture log;
    auto desktop = DesktopSecureStore::forDataDirectory(data.path());
    run(desktop->write(QStringLiteral("is_first_time"), QStringLiteral("false")));
    EXPECT_EQ(desktop->backend(), DesktopSecureStore::Backend::file);
    EXPECT_EQ(run(desktop->read(QStringLiteral("is_first_time"))), QStringLiteral("false"));
    // Exactly one fallback log line across the write and the read.
    EXPECT_EQ(log.count(QStringLiteral("Secure store: the private file ")), 1) << log.dump();
}
