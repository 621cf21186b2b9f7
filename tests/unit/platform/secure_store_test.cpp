/*
 * Tests the desktop secure store and its private-file fallback against a fake keychain whose state
 * each test sets and may change midway. FakeKeychain keeps entries in a map keyed by service and
 * key, and throws the error a desktop in each state would give. KeychainHandle lets every store
 * own its keychain while the test keeps the single FakeKeychain, so storeFor can build several
 * stores, one per run or per folder, over the same entries. The tests check which backend a store
 * settles on, that this choice stays with the data folder, how entries under the global service
 * are adopted, and that operations started before the choice wait for it.
 */
#include "core/wait_list.h"
#include "platform/desktop_secure_store.h"
#include "platform/file_secure_store.h"
#include "platform/keychain.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPair>

#include <gtest/gtest.h>

#include <sys/stat.h>

using vovedi::DesktopSecureStore;
using vovedi::FileSecureStore;
using vovedi::test::run;

namespace {

mode_t modeOf(const QString &path)
{
    // Zero-initialised, so a failed stat records a test failure through the EXPECT and then
    // returns mode 0 rather than garbage.
    struct stat info { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Keeps only the permission bits, including setuid, setgid and sticky, so callers can compare
    // directly against values such as 0600.
    return info.st_mode & 07777;
}

// The desktop keychain as entries by service and key, in one of the states a desktop can be in.
class FakeKeychain : public vovedi::Keychain {
public:
    // answers stores and returns entries, absent fails reads and changes alike, noCollection fails
    // only changes, and refuses fails changes with the non-availability error type.
    enum class State {
        answers,
        absent,       // no keychain service at all
        noCollection, // a service without a "login" collection: reads answer, writes cannot be kept
        refuses,      // present, but the user cancelled its prompt
    };
    explicit FakeKeychain(State state = State::answers) : state(state) { }

    State state;
    // QMap::value on a missing pair returns an empty QString, which the tests use to mean the
    // keychain holds nothing.
    QMap<QPair<QString, QString>, QString> entries;
    // Counted before any wait or failure, so a call that throws or is still held back counts as
    // well.
    int calls = 0;
    // While set, reads wait for slowReads.notifyAll(): a keychain that takes its time.
    bool holdReads = false;
    vovedi::WaitList slowReads;

    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        // Incremented before the hold, so a read parked on slowReads already counts as one call.
        ++calls;
        if (holdReads)
            co_await slowReads.wait();
        // Only absent fails a read; noCollection and refuses still answer reads from entries.
        if (state == State::absent)
            throw vovedi::SecureStoreUnavailable(
                    "keychain read failed (7): The name org.freedesktop.secrets was not provided");
        const auto it = entries.constFind({service, key});
        co_return it == entries.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString service, QString key, QString value) override
    {
        ++calls;
        // Checked before the map changes, so a refused write or remove leaves entries exactly as
        // they were.
        refuseChanges("write");
        entries.insert({service, key}, value);
        co_return;
    }
    QCoro::Task<void> remove(QString service, QString key) override
    {
        ++calls;
        refuseChanges("remove");
        entries.remove({service, key});
        co_return;
    }

private:
    // absent and noCollection throw SecureStoreUnavailable, which the store answers by falling
    // back to the file; refuses throws SecureStoreError, which the store reports without deciding
    // anything.
    void refuseChanges(const char *action) const
    {
        const std::string what = std::string("keychain ") + action + " failed (7): ";
        switch (state) {
        case State::answers:
            return;
        case State::absent:
            throw vovedi::SecureStoreUnavailable(what + "no Secret Service");
        case State::noCollection:
            throw vovedi::SecureStoreUnavailable(
                    what + "Object does not exist at path /org/freedesktop/secrets/collection/login");
        case State::refuses:
            throw vovedi::SecureStoreError(what + "Cancelled by user");
        }
    }
};

// Keychains that outlive the stores built on them, as one desktop session outlives the runs.
class KeychainHandle : public vovedi::Keychain {
public:
    // Holds a reference, so the FakeKeychain must outlive every store built on this handle.
    explicit KeychainHandle(FakeKeychain &keychain) : m_keychain(keychain) { }
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        return m_keychain.read(std::move(service), std::move(key));
    }
    QCoro::Task<void> write(QString service, QString key, QString value) override
    {
        return m_keychain.write(std::move(service), std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString service, QString key) override
    {
        return m_keychain.remove(std::move(service), std::move(key));
    }

private:
    FakeKeychain &m_keychain;
};

// Each call is a fresh store over the same keychain and folder, which is how the tests model a new
// run of the application.
std::unique_ptr<DesktopSecureStore> storeFor(FakeKeychain &keychain, const QString &dataDir)
{
    return std::make_unique<DesktopSecureStore>(std::make_unique<KeychainHandle>(keychain), dataDir);
}

const QString kPin = QStringLiteral("user_pin");
// The service name shared by all folders; the adoption test places entries under it before any
// folder has claimed them.
const QString kGlobal = QString::fromLatin1(DesktopSecureStore::kGlobalServiceName);

} // namespace

TEST(FileSecureStore, RoundTripsKeepsOtherKeysAndSurvivesReopening)
{
    vovedi::test::TempData data;
    // The nested directory does not exist yet, so the store has to create it on its first write.
    const QString path = data.file(QStringLiteral("nested/secure_store.json"));
    {
        FileSecureStore store(path);
        EXPECT_EQ(run(store.read(QStringLiteral("user_pin"))), std::nullopt);
        run(store.write(QStringLiteral("user_pin"), QStringLiteral("$argon2id$hash")));
        run(store.write(QStringLiteral("is_first_time"), QStringLiteral("false")));
        // Overwrites the first PIN while is_first_time stays, showing one write does not drop the
        // other keys.
        run(store.write(QStringLiteral("user_pin"), QStringLiteral("$argon2id$other")));
    }
    // A second store over the same path, so the values must come from disk rather than from
    // memory.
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

    // Loosens the file to world-readable to confirm the next write puts 0600 back.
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
    // Truncated JSON: valid up to the colon, with no value after it.
    file.write("{\"user_pin\": ");
    file.close();
    FileSecureStore store(path);
    EXPECT_THROW(run(store.read(QStringLiteral("user_pin"))), vovedi::SecureStoreError);
    // The write fails too instead of starting over with an empty store, so the damaged bytes
    // checked below are left intact.
    EXPECT_THROW(run(store.write(QStringLiteral("user_pin"), QStringLiteral("x"))), vovedi::SecureStoreError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"user_pin\": ")) << "a damaged file is not overwritten";
}

TEST(DesktopSecureStore, ChoosesTheKeychainOnlyWhereItCanHoldTheSecrets)
{
    using State = FakeKeychain::State;
    struct Case {
        const char *name;
        State state;
        DesktopSecureStore::Backend backend;
        const char *line;
    };
    const Case cases[] = {
            {"a keychain that answers", State::answers, DesktopSecureStore::Backend::keychain,
                    "Secure store: the system keychain, service Vovedi/"},
            {"no keychain service", State::absent, DesktopSecureStore::Backend::file,
                    "Secure store: the private file "},
            // Reads answer (nothing found), and only the first write fails: the PIN setup.
            {"a keychain without a login collection", State::noCollection, DesktopSecureStore::Backend::file,
                    "Secure store: the private file "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vovedi::test::TempData data;
        vovedi::test::LogCapture log;
        FakeKeychain keychain(c.state);
        auto store = storeFor(keychain, data.path());

        // The first operation triggers the backend choice, so the store's single announcement
        // comes from this read.
        EXPECT_EQ(run(store->read(QStringLiteral("is_first_time"))), std::nullopt);
        run(store->write(kPin, QStringLiteral("$argon2id$hash")));
        EXPECT_EQ(run(store->read(kPin)), QStringLiteral("$argon2id$hash"));

        EXPECT_EQ(store->backend(), c.backend);
        const QString file = data.file(QString::fromLatin1(DesktopSecureStore::kFallbackFileName));
        EXPECT_EQ(QFile::exists(file), c.backend == DesktopSecureStore::Backend::file);
        if (QFile::exists(file)) {
            EXPECT_EQ(modeOf(file), 0600u);
        }
        // On the file backend the keychain entry is missing and value yields an empty QString,
        // which matches the expected empty value.
        EXPECT_EQ(keychain.entries.value({store->keychainService(), kPin}),
                c.backend == DesktopSecureStore::Backend::keychain ? QStringLiteral("$argon2id$hash") : QString());
        // Every case must log exactly one Secure store line, no matter how many operations ran.
        EXPECT_EQ(log.count(QStringLiteral("Secure store: ")), 1) << "said once:\n" << log.dump();
        EXPECT_EQ(log.count(QString::fromUtf8(c.line)), 1) << log.dump();
    }
}

TEST(DesktopSecureStore, AKeychainThatRefusesIsAFailureAndDecidesNothing)
{
    vovedi::test::TempData data;
    FakeKeychain keychain(FakeKeychain::State::refuses);
    auto store = storeFor(keychain, data.path());
    // refuses: the write fails with SecureStoreError, and the store neither falls back nor records
    // a choice.
    EXPECT_THROW(run(store->write(kPin, QStringLiteral("$argon2id$hash"))), vovedi::SecureStoreError);
    EXPECT_EQ(store->backend(), DesktopSecureStore::Backend::undecided);
    EXPECT_FALSE(QFile::exists(data.file(QString::fromLatin1(DesktopSecureStore::kFallbackFileName))))
            << "a cancelled prompt is no reason to keep secrets in a file";

    keychain.state = FakeKeychain::State::answers; // the user accepts the prompt next time
    // Because nothing was decided, this retry asks the keychain again and picks it now that it
    // answers.
    run(store->write(kPin, QStringLiteral("$argon2id$hash")));
    EXPECT_EQ(store->backend(), DesktopSecureStore::Backend::keychain);
}

TEST(DesktopSecureStore, TheFoldersChoiceIsKeptWhateverTheKeychainDoesLater)
{
    vovedi::test::TempData fileFolder;
    vovedi::test::TempData keychainFolder;
    FakeKeychain keychain(FakeKeychain::State::noCollection);
    // Under noCollection the PIN write fails, so fileFolder decides on the file and holds the
    // fallback file from then on.
    run(storeFor(keychain, fileFolder.path())->write(kPin, QStringLiteral("$argon2id$in-file")));
    keychain.state = FakeKeychain::State::answers;
    run(storeFor(keychain, keychainFolder.path())->write(kPin, QStringLiteral("$argon2id$in-keychain")));

    // The next runs: the keychain gained its collection, then went away.
    keychain.calls = 0;
    // Although the keychain now answers, the existing fallback file keeps this folder on the file
    // without a single keychain call.
    auto again = storeFor(keychain, fileFolder.path());
    EXPECT_EQ(run(again->read(kPin)), QStringLiteral("$argon2id$in-file"));
    EXPECT_EQ(again->backend(), DesktopSecureStore::Backend::file);
    EXPECT_EQ(keychain.calls, 0) << "a folder that keeps its secrets in the file does not ask the keychain";

    keychain.state = FakeKeychain::State::absent;
    auto gone = storeFor(keychain, keychainFolder.path());
    // keychainFolder chose the keychain earlier, so an absent keychain turns into an error rather
    // than a switch to an empty file.
    EXPECT_THROW(run(gone->read(kPin)), vovedi::SecureStoreUnavailable)
            << "the PIN is in the keychain: reported, never replaced by an empty file";
    EXPECT_FALSE(QFile::exists(keychainFolder.file(QString::fromLatin1(DesktopSecureStore::kFallbackFileName))));
}

TEST(DesktopSecureStore, EachFolderHasItsOwnSecrets)
{
    vovedi::test::TempData first;
    vovedi::test::TempData second;
    FakeKeychain keychain;
    auto one = storeFor(keychain, first.path());
    auto two = storeFor(keychain, second.path());
    run(one->write(kPin, QStringLiteral("$argon2id$first")));
    EXPECT_EQ(run(two->read(kPin)), std::nullopt);
    // Each folder gets its own service name, which is why the second folder cannot see the first
    // folder's PIN.
    EXPECT_NE(one->keychainService(), two->keychainService());

    // The same folder in a later run finds its own entries.
    EXPECT_EQ(run(storeFor(keychain, first.path())->read(kPin)), QStringLiteral("$argon2id$first"));

    // An emptied folder starts anew, and does not find the old folder's PIN.
    QDir(first.path()).removeRecursively();
    // The same path again but with empty contents, so the name depends on what is in the folder
    // and not on its path alone.
    QDir().mkpath(first.path());
    auto emptied = storeFor(keychain, first.path());
    EXPECT_EQ(run(emptied->read(kPin)), std::nullopt);
    EXPECT_NE(emptied->keychainService(), one->keychainService());
}

TEST(DesktopSecureStore, TheFirstFolderAdoptsTheGlobalEntriesAndNoOtherFolderFindsThem)
{
    using State = FakeKeychain::State;
    struct Case {
        const char *name;
        State state;
        bool adopted;
    };
    const Case cases[] = {
            {"a keychain that stores: moved to the folder's name", State::answers, true},
            // What it cannot store it cannot be trusted to remove: copied, they would be found
            // again by every later folder.
            {"a keychain that cannot store: left alone", State::noCollection, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vovedi::test::TempData first;
        vovedi::test::TempData second;
        vovedi::test::LogCapture log;
        FakeKeychain keychain(c.state);
        // Two entries sit under the global service, which accounts for the adopted 2 entries line
        // below.
        keychain.entries.insert({kGlobal, kPin}, QStringLiteral("$argon2id$old"));
        keychain.entries.insert({kGlobal, QStringLiteral("is_first_time")}, QStringLiteral("false"));

        auto adopting = storeFor(keychain, first.path());
        const auto expected = [&](const char *value) {
            return c.adopted ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
        };
        EXPECT_EQ(run(adopting->read(kPin)), expected("$argon2id$old"));
        EXPECT_EQ(run(adopting->read(QStringLiteral("is_first_time"))), expected("false"));
        // Adoption takes only what the global service held; a key it never had is still absent.
        EXPECT_EQ(run(adopting->read(QStringLiteral("biometric_enabled"))), std::nullopt);
        EXPECT_EQ(log.contains(QStringLiteral("Secure store: adopted 2 entries")), c.adopted) << log.dump();
        // answers: the entries move, so the global copies disappear; noCollection: they stay
        // exactly where they were.
        EXPECT_EQ(keychain.entries.contains({kGlobal, kPin}), !c.adopted);

        auto other = storeFor(keychain, second.path());
        // After adoption, or a refusal to adopt, nothing is left for a second folder to take.
        EXPECT_EQ(run(other->read(kPin)), std::nullopt);
    }
}

TEST(DesktopSecureStore, OperationsStartedTogetherShareOneDecision)
{
    vovedi::test::TempData data;
    FakeKeychain keychain;
    // Holds the first keychain read, so the backend choice stays pending while the next two
    // operations start.
    keychain.holdReads = true;
    auto store = storeFor(keychain, data.path());
    auto first = store->read(kPin);
    auto second = store->write(QStringLiteral("is_first_time"), QStringLiteral("false"));
    auto third = store->read(QStringLiteral("is_first_time"));
    // Only the held read reached the keychain; the write and second read wait for its decision
    // instead of making their own.
    EXPECT_EQ(keychain.calls, 1) << "the later operations wait for the first one's decision";
    keychain.holdReads = false;
    keychain.slowReads.notifyAll();
    EXPECT_EQ(run(std::move(first)), std::nullopt);
    run(std::move(second));
    // The read started after the write sees its value, so the waiting operations run in the order
    // they began.
    EXPECT_EQ(run(std::move(third)), QStringLiteral("false"));
    EXPECT_EQ(keychain.entries.size(), 2) << "one folder entry and the value, under one folder name";
}

TEST(DesktopSecureStore, AFolderWhoseSecretsAreAlreadyInTheFileKeepsThem)
{
    vovedi::test::TempData data;
    // The fallback file already exists before any desktop store touches this folder.
    FileSecureStore earlier(data.file(QString::fromLatin1(DesktopSecureStore::kFallbackFileName)));
    run(earlier.write(kPin, QStringLiteral("$argon2id$earlier")));
    FakeKeychain keychain;
    auto store = storeFor(keychain, data.path());
    EXPECT_EQ(run(store->read(kPin)), QStringLiteral("$argon2id$earlier"));
    EXPECT_EQ(store->backend(), DesktopSecureStore::Backend::file);
    // An existing fallback file settles the choice without any keychain call.
    EXPECT_EQ(keychain.calls, 0);
}
