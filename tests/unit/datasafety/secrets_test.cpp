// A canary PIN and canary keys, set through the real services, go through the chat, a failed
// call of the remote model, a backup and the crash driver's writes: afterwards none of them is
// in any file of the data folder but the secure store's own, nor in a temporary file, nor in
// the log; the user's words stay out of the log too; every file and folder is the user's alone.

#include "services/access/auth_service.h"
#include "services/backup/backup_snapshots.h"
#include "services/settings/outside_services_settings.h"

#include "data_folder.h"
#include "log_capture.h"
#include "loopback_http_server.h"
#include "temp_data.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using namespace vovedi;
using namespace vovedi::test;

const QString kPin = QStringLiteral("738291");
const QString kChatKey = QStringLiteral("sk-canary-chat-5e1f0d9a77c2");
const QString kVoiceKey = QStringLiteral("canary-voice-key-b81c44e2");
const QString kUserWords = QStringLiteral("canary-words my sister must never know 4d21");

// Every way a secret's bytes could be written down: as text (UTF-8 and UTF-16), in base64,
// and as the hex of a plain digest (a PIN "hashed" without a salt).
QList<QByteArray> formsOf(const QString &secret)
{
    const QByteArray utf8 = secret.toUtf8();
    QList<QByteArray> forms = {utf8,
            QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2), utf8.toBase64()};
    for (const auto algorithm : {QCryptographicHash::Md5, QCryptographicHash::Sha1, QCryptographicHash::Sha256,
                 QCryptographicHash::Sha512})
        forms.push_back(QCryptographicHash::hash(utf8, algorithm).toHex());
    return forms;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A run of digits counts only on its own: a PIN's six digits also occur inside longer
// numbers (times in microseconds), which are not the PIN.
bool holds(const QByteArray &bytes, const QByteArray &form)
{
    const bool digits = std::all_of(form.begin(), form.end(), isDigit);
    for (qsizetype at = bytes.indexOf(form); at >= 0; at = bytes.indexOf(form, at + 1)) {
        if (!digits)
            return true;
        const qsizetype end = at + form.size();
        if ((at == 0 || !isDigit(bytes.at(at - 1))) && (end == bytes.size() || !isDigit(bytes.at(end))))
            return true;
    }
    return false;
}

struct Leak {
    QString where;
    QString secret;
};

// The files under `folder` (but `except`) that hold any form of any secret.
QList<Leak> leaksIn(const QStringList &files, const QMap<QString, QString> &secrets)
{
    QList<Leak> leaks;
    for (const QString &file : files) {
        if (QFileInfo(file).size() > 256 * 1024 * 1024)
            continue;
        const QByteArray bytes = bytesOf(file);
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
            for (const QByteArray &form : formsOf(it.value())) {
                if (holds(bytes, form)) {
                    leaks.push_back({file, it.key()});
                    break;
                }
            }
        }
    }
    return leaks;
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(it.next());
    return files;
}

std::string describe(const QList<Leak> &leaks)
{
    std::string text;
    for (const Leak &leak : leaks)
        text += "  the " + leak.secret.toStdString() + " in " + leak.where.toStdString() + "\n";
    return text;
}

TEST(Secrets, StayInTheSecureStoreAndOutOfFilesLogsAndTemporaryFiles)
{
    const QString systemTemp = QDir::tempPath();
    const QStringList tempBefore = filesUnder(systemTemp);
    TempData data;
    const AppPaths paths = data.paths();
    LogCapture log; // with the default rules: the user's words are off
    {
        LoopbackHttpServer remote;
        remote.onPost(".*", [](const httplib::Request &, httplib::Response &response) {
            response.status = 500;
            response.set_content(R"({"error":{"message":"overloaded"}})", "application/json");
        });
        AppServices services(foundationFor(paths));
        (void)openEverything(services);
        auto &auth = services.get<AuthService>();
        ASSERT_TRUE(run(auth.setPin(kPin)));
        EXPECT_TRUE(run(auth.verifyPin(kPin)));
        EXPECT_FALSE(run(auth.authenticateWithPin(QStringLiteral("000000"))));
        EXPECT_TRUE(run(auth.authenticateWithPin(kPin)));
        auto &settings = services.get<OutsideServicesSettings>();
        ASSERT_EQ(run(settings.setAddress(OutsideServicesSettings::Address::chat, remote.url().toString())), QString());
        ASSERT_EQ(run(settings.setKey(OutsideServicesSettings::Secret::chat, kChatKey)), QString());
        ASSERT_EQ(run(settings.setKey(OutsideServicesSettings::Secret::voice, kVoiceKey)), QString());
        auto &chat = services.get<AiService>();
        run(chat.loadApiKey());
        run(chat.sendMessage(kUserWords)); // the remote model fails; the offline engine answers
        ASSERT_TRUE(run(chat.historySaved()));
        ASSERT_GE(chat.messageCount(), 2);
        settle(services);
        const backup::Snapshot snapshot = backup::takeSnapshot(paths, services.clock().now());
        EXPECT_FALSE(filesUnder(snapshot.folder).isEmpty());
        remote.stop();
    }
    // The crash driver writes on the same folder until it is killed.
    {
        QProcess driver;
        driver.start(QStringLiteral(VOVEDI_CRASH_DRIVER), {QStringLiteral("write"), paths.dataDir, QStringLiteral("0")});
        ASSERT_TRUE(driver.waitForStarted());
        int acks = 0;
        while (acks < 12 && driver.waitForReadyRead(30'000))
            while (driver.canReadLine())
                acks += driver.readLine().startsWith("ack ") ? 1 : 0;
        driver.kill();
        driver.waitForFinished();
        EXPECT_GE(acks, 12) << "the driver stopped writing";
    }

    const QMap<QString, QString> secrets = {
            {QStringLiteral("PIN"), kPin}, {QStringLiteral("chat key"), kChatKey}, {QStringLiteral("voice key"), kVoiceKey}};
    QStringList dataFiles = filesUnder(paths.dataDir);
    ASSERT_TRUE(dataFiles.removeOne(secureStoreFile(paths))) << "the secure store's file is elsewhere";
    EXPECT_TRUE(leaksIn({secureStoreFile(paths)}, {{QStringLiteral("PIN"), kPin}}).isEmpty())
            << "the PIN is kept in the clear even in the secure store";
    const QList<Leak> inData = leaksIn(dataFiles, secrets);
    EXPECT_TRUE(inData.isEmpty()) << "secrets outside the secure store:\n" << describe(inData);

    QStringList newTemp;
    for (const QString &file : filesUnder(systemTemp))
        if (!tempBefore.contains(file) && !file.startsWith(paths.dataDir))
            newTemp.push_back(file);
    const QList<Leak> inTemp = leaksIn(newTemp, secrets);
    EXPECT_TRUE(inTemp.isEmpty()) << "secrets in temporary files:\n" << describe(inTemp);

    QMap<QString, QString> withWords = secrets;
    withWords.insert(QStringLiteral("user's words"), kUserWords);
    const QByteArray logText = log.texts().join(QLatin1Char('\n')).toUtf8();
    for (auto it = withWords.cbegin(); it != withWords.cend(); ++it)
        EXPECT_FALSE(holds(logText, it.value().toUtf8())) << "the " << it.key().toStdString()
                                                          << " reached the log:\n" << log.dump();
    EXPECT_GT(log.lines().size(), 0) << "nothing was logged: the capture saw nothing to check";

    QStringList wrongModes;
    QDirIterator it(paths.dataDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
    QStringList entries = {paths.dataDir};
    while (it.hasNext())
        entries.push_back(it.next());
    for (const QString &entry : entries) {
        struct stat info { };
        if (::lstat(QFile::encodeName(entry).constData(), &info) != 0 || S_ISLNK(info.st_mode))
            continue;
        const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
        if ((info.st_mode & 07777) != wanted)
            wrongModes.push_back(QStringLiteral("%1 is %2").arg(entry).arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
    }
    EXPECT_TRUE(wrongModes.isEmpty()) << "readable by others:\n" << wrongModes.join(u'\n').toStdString();
}

} // namespace
