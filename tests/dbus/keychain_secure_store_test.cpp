// The keychain store against a real gnome-keyring Secret Service on a private session bus
// (run through run-with-keyring.sh), and against no Secret Service at all.

#include "platform/desktop_secure_store.h"
#include "platform/keychain_secure_store.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QFile>

#include <gtest/gtest.h>

using vovedi::DesktopSecureStore;
using vovedi::KeychainSecureStore;
using vovedi::test::run;

TEST(KeychainWithSecretService, RoundTripsUnderItsOwnServiceName)
{
    // Only the run-with-keyring.sh wrapper sets VOVEDI_KEYRING_RUNNING, so a plain test run skips
    // this test rather than failing for want of a Secret Service.
    if (!qEnvironmentVariableIsSet("VOVEDI_KEYRING_RUNNING"))
        GTEST_SKIP() << "needs a Secret Service: run through run-with-keyring.sh";
    KeychainSecureStore store(QStringLiteral("VovediTest"));
    // The first read must find nothing, so the test counts on a fresh keyring for each run; an
    // entry left under "VovediTest" would fail here.
    EXPECT_EQ(run(store.read(QStringLiteral("user_pin"))), std::nullopt);
    run(store.write(QStringLiteral("user_pin"), QStringLiteral("$argon2id$first")));
    run(store.write(QStringLiteral("user_pin"), QStringLiteral("$argon2id$second")));
    // After two writes to one key, a read gives the second value: a write replaces what is stored
    // under the same service and key.
    EXPECT_EQ(run(store.read(QStringLiteral("user_pin"))), QStringLiteral("$argon2id$second"));
    // The same key under another service name reads as absent, so entries are kept apart by the
    // name given to the constructor.
    EXPECT_EQ(run(KeychainSecureStore(QStringLiteral("SomeoneElse")).read(QStringLiteral("user_pin"))),
            std::nullopt);

    vovedi::test::TempData data;
    vovedi::test::LogCapture log;
    // A desktop store over a fresh folder is expected to settle on the keychain: its backend is
    // keychain, no fallback file appears in the folder, and it logs the keychain choice.
    auto desktop = DesktopSecureStore::forDataDirectory(data.path());
    run(desktop->write(QStringLiteral("is_first_time"), QStringLiteral("false")));
    EXPECT_EQ(desktop->backend(), DesktopSecureStore::Backend::keychain);
    EXPECT_FALSE(QFile::exists(data.file(QString::fromLatin1(DesktopSecureStore::kFallbackFileName))));
    EXPECT_TRUE(log.contains(QStringLiteral("Secure store: the system keychain"))) << log.dump();
}

TEST(KeychainWithoutSecretService, CountsAsUnavailableAndTheDesktopStoreFallsBack)
{
    // The opposite condition to the test above, so any one run covers exactly one of the two.
    if (qEnvironmentVariableIsSet("VOVEDI_KEYRING_RUNNING"))
        GTEST_SKIP() << "a Secret Service is running";
    vovedi::test::TempData data;
    // No session bus at all, as on a bare desktop or a CI runner.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QFile::encodeName(QStringLiteral("unix:path=") + data.file(QStringLiteral("no-bus"))));
    // The runtime directory also points into the temporary folder and DISPLAY is unset, so neither
    // a bus socket there nor an X11 autolaunch can supply a session bus.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(data.path()));
    qunsetenv("DISPLAY");

    // With no bus, a read throws SecureStoreUnavailable instead of returning std::nullopt as it
    // does for an absent entry.
    EXPECT_THROW(run(KeychainSecureStore().read(QStringLiteral("user_pin"))), vovedi::SecureStoreUnavailable);

    vovedi::test::LogCapture log;
    auto desktop = DesktopSecureStore::forDataDirectory(data.path());
    run(desktop->write(QStringLiteral("is_first_time"), QStringLiteral("false")));
    EXPECT_EQ(desktop->backend(), DesktopSecureStore::Backend::file);
    EXPECT_EQ(run(desktop->read(QStringLiteral("is_first_time"))), QStringLiteral("false"));
    // Exactly one fallback log line across the write and the read.
    EXPECT_EQ(log.count(QStringLiteral("Secure store: the private file ")), 1) << log.dump();
}
