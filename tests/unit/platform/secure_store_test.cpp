#include "platform/desktop_secure_store.h"
#include "platform/file_secure_store.h"
#include "platform/keychain_secure_store.h"

#include "coro.h"
#include "fake_secure_store.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using vovedi::DesktopSecureStore;
using vovedi::FileSecureStore;
using vovedi::test::run;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

// A keychain that is not there, or that answered once and then failed.
class MissingKeychain : public vovedi::SecureStore {
public:
    int calls = 0;
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++calls;
        throw vovedi::SecureStoreUnavailable(
                "keychain read failed (7): The name org.freedesktop.secrets was not provided");
    }
    QCoro::Task<void> write(QString, QString) override
    {
        ++calls;
        throw vovedi::SecureStoreUnavailable("keychain write failed (7): no Secret Service");
    }
};

} // namespace

TEST(FileSecureStore, RoundTripsKeepsOtherKeysAndSurvivesReopening)
{
    vovedi::test::TempData data;
    const QString path = data.file(QStringLiteral("nested/secure_store.json"));
    {
        FileSecureStore store(path);
        EXPECT_EQ(run(store.read(QStringLiteral("user_pin"))), std::nullopt);
        run(store.write(QStringLiteral("user_pin"), QStringLiteral("$argon2id$hash")));
        run(store.write(QStringLiteral("is_first_time"), QStringLiteral("false")));
        run(store.write(QStringLiteral("user_pin"), QStringLiteral("$argon2id$other")));
    }
    FileSecureStore reopened(path);
    EXPECT_EQ(run(reopened.read(QStringLiteral("user_pin"))), QStringLiteral("$argon2id$other"));
    EXPECT_EQ(run(reopened.read(QStringLiteral("is_first_time"))), QStringLiteral("false"));
    EXPECT_EQ(QDir(data.file(QStringLiteral("nested"))).entryList(QDir::Files),
            QStringList {QStringLiteral("secure_store.json")})
            << "no temporary file is left behind";
}

TEST(FileSecureStore, IsReadableByTheUserAloneEvenWhenItWasNot)
{
    vovedi::test::TempData data;
    const QString path = data.file(QStringLiteral("secure_store.json"));
    FileSecureStore store(path);
    run(store.write(QStringLiteral("biometric_enabled"), QStringLiteral("true")));
    EXPECT_EQ(modeOf(path), 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    run(store.write(QStringLiteral("biometric_enabled"), QStringLiteral("true")));
    EXPECT_EQ(modeOf(path), 0600u) << "every write replaces the file with a private one";
}

TEST(FileSecureStore, DamagedFileIsAnErrorNotAnEmptyStore)
{
    vovedi::test::TempData data;
    const QString path = data.file(QStringLiteral("secure_store.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"user_pin\": ");
    file.close();
    FileSecureStore store(path);
    EXPECT_THROW(run(store.read(QStringLiteral("user_pin"))), vovedi::SecureStoreError);
    EXPECT_THROW(run(store.write(QStringLiteral("user_pin"), QStringLiteral("x"))), vovedi::SecureStoreError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"user_pin\": ")) << "a damaged file is not overwritten";
}

TEST(DesktopSecureStore, FallsBackToThePrivateFileWhenNoKeychainAnswers)
{
    vovedi::test::TempData data;
    vovedi::test::LogCapture log;
    auto keychain = std::make_unique<MissingKeychain>();
    MissingKeychain *missing = keychain.get();
    const QString path = data.file(QStringLiteral("secure_store.json"));
    DesktopSecureStore store(std::move(keychain), path);

    EXPECT_EQ(run(store.read(QStringLiteral("is_first_time"))), std::nullopt);
    run(store.write(QStringLiteral("is_first_time"), QStringLiteral("false")));
    EXPECT_EQ(run(store.read(QStringLiteral("is_first_time"))), QStringLiteral("false"));

    EXPECT_EQ(store.backend(), DesktopSecureStore::Backend::file);
    EXPECT_EQ(missing->calls, 1) << "asked once per run";
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(log.count(QStringLiteral("Secure store: the private file ") + path), 1) << log.dump();
}

TEST(DesktopSecureStore, UsesTheKeychainWhenItAnswersAndNeverTheFile)
{
    vovedi::test::TempData data;
    vovedi::test::LogCapture log;
    auto keychain = std::make_unique<vovedi::test::FakeSecureStore>();
    vovedi::test::FakeSecureStore *fake = keychain.get();
    const QString path = data.file(QStringLiteral("secure_store.json"));
    DesktopSecureStore store(std::move(keychain), path);

    run(store.write(QStringLiteral("user_pin"), QStringLiteral("$argon2id$hash")));
    EXPECT_EQ(run(store.read(QStringLiteral("user_pin"))), QStringLiteral("$argon2id$hash"));
    EXPECT_EQ(fake->values.value(QStringLiteral("user_pin")), QStringLiteral("$argon2id$hash"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(log.count(QStringLiteral("Secure store: the system keychain")), 1) << log.dump();

    // A keychain that answered before and fails now is an error, not a reason to switch.
    fake->failReads = true;
    EXPECT_THROW(run(store.read(QStringLiteral("user_pin"))), vovedi::SecureStoreError);
    EXPECT_EQ(store.backend(), DesktopSecureStore::Backend::keychain);
}
