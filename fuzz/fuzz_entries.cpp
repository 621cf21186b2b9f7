#include "fuzz_entries.h"

#include "core/preference_store.h"
#include "models/app_activity.h"
#include "models/call_history_item.h"
#include "models/chat_message.h"
#include "models/health_records.h"
#include "models/journal_entry.h"
#include "models/meditation_session.h"
#include "models/mood_entry.h"
#include "models/reward.h"
#include "models/safety_plan_item.h"
#include "models/voice_memo.h"
#include "core/outside_answer.h"
#include "platform/http_client.h"
#include "services/activity/activity_log.h"
#include "services/call/cross_session_memory.h"
#include "services/chat/service_answers.h"
#include "services/companion/learning_data.h"
#include "services/data/data_import.h"
#include "services/journal/database_file.h"
#include "services/journal/database_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace vovedi::fuzz {
namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::span<const std::uint8_t>;

QByteArray bytesOf(Bytes input)
{
    return QByteArray(reinterpret_cast<const char *>(input.data()), static_cast<qsizetype>(input.size()));
}

// Runs a task to its end on this thread's event loop; true when it threw.
template<typename T> QCoro::Task<bool> threw(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return true;
    }
    co_return false;
}

template<typename T> bool finishThrew(QCoro::Task<T> task)
{
    return QCoro::waitFor(threw(std::move(task)));
}

// One folder for the whole run, emptied before each input.
QDir &scratch()
{
    static QTemporaryDir dir;
    static QDir folder(dir.path());
    return folder;
}

QString freshFile(const QString &name, Bytes input)
{
    QDir &dir = scratch();
    // What the code under test set aside or left beside the file goes too.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytesOf(input)) != static_cast<qint64>(input.size()))
        fuzzFailure("cannot write the input file");
    return path;
}

// --- Records --------------------------------------------------------------------------------

// A record read from a stored text is written back as the same text after a second reading:
// what was loaded can always be saved and loaded again.
template<typename Record> void readRecord(const std::string &text)
{
    std::optional<Record> record;
    try {
        record.emplace(Record::fromMap(Json::parse(text)));
    } catch (const std::exception &) {
        return; // refused, as the list's loader expects
    }
    const std::string saved = record->toMap().dump();
    std::string again;
    try {
        again = Record::fromMap(Json::parse(saved)).toMap().dump();
    } catch (const std::exception &error) {
        fuzzFailure(std::string("a record that was read cannot be read after saving: ") + error.what()
                + "\n  saved as: " + saved);
    }
    if (again != saved)
        fuzzFailure("a saved record reads back differently:\n  first:  " + saved + "\n  second: " + again);
}

using RecordReader = void (*)(const std::string &);
constexpr std::array<RecordReader, 12> kRecordReaders = {
        readRecord<ChatMessage>,
        readRecord<CallHistoryItem>,
        readRecord<MoodEntry>,
        readRecord<VoiceMemo>,
        readRecord<Workout>,
        readRecord<NutritionEntry>,
        readRecord<SleepEntry>,
        readRecord<Reward>,
        readRecord<AppActivity>,
        readRecord<MeditationSession>,
        readRecord<SafetyPlanItem>,
        readRecord<JournalEntry>,
};

// The first byte picks the reader; the rest is the stored text, which reaches a reader the
// way the preference store gives it (a QString, so always valid UTF-8).
void records(Bytes input)
{
    if (input.empty())
        return;
    const RecordReader reader = kRecordReaders[input[0] % kRecordReaders.size()];
    reader(QString::fromUtf8(bytesOf(input.subspan(1))).toStdString());
}

// --- Histories kept under preference keys ------------------------------------------------------

// The input's parts, split at 0x1E (ASCII record separator), as stored texts.
QStringList partsOf(Bytes input, char separator = '\x1e')
{
    QStringList parts;
    for (const QByteArray &part : bytesOf(input).split(separator))
        parts.push_back(QString::fromUtf8(part));
    return parts;
}

// Segments split at 0x1D, records at 0x1E. Every record is counted or found unreadable, and
// only the newest asked for are kept whole.
void activityLog(Bytes input)
{
    QList<QStringList> segments;
    qsizetype records = 0;
    for (const QString &segment : partsOf(input, '\x1d')) {
        segments.push_back(segment.split(QChar(0x1e)));
        records += segments.back().size();
    }
    constexpr qsizetype kNewest = 5;
    const ActivityLog::Summary summary = ActivityLog::summarize(segments, kNewest);
    qint64 counted = summary.unreadable;
    for (const qint64 count : summary.counts)
        counted += count;
    if (counted != records)
        fuzzFailure("records lost between the counts and the unreadable ones");
    if (summary.newest.size() > kNewest)
        fuzzFailure("more of the newest activities kept than asked for");
}

// The first byte says which of the four items are stored; the rest are their texts, split at
// 0x1E. What decodes is saved and decoded again to the same text.
void learningData(Bytes input)
{
    if (input.empty())
        return;
    const unsigned present = input[0];
    const QStringList parts = partsOf(input.subspan(1));
    learning_data::StoredTexts stored;
    for (int item = 0; item < learning_data::kItemCount; ++item)
        if ((present >> item & 1U) != 0 && item < parts.size())
            stored.texts[static_cast<size_t>(item)] = parts.at(item);
    const learning_data::Decoded decoded = learning_data::decode(stored);

    const auto savedAgain = [](const std::string &saved, int item) {
        learning_data::StoredTexts again;
        again.texts[static_cast<size_t>(item)] = QString::fromStdString(saved);
        const learning_data::Decoded reread = learning_data::decode(again);
        if (reread.failedItem)
            fuzzFailure("a saved learning value cannot be read: " + reread.error.toStdString() + "\n  saved as: "
                    + saved);
        return reread;
    };
    if (decoded.topicCounts) {
        const std::string saved = learning_data::encode(*decoded.topicCounts);
        if (learning_data::encode(*savedAgain(saved, 2).topicCounts) != saved)
            fuzzFailure("saved topic counts read back differently: " + saved);
    }
    if (decoded.responsePatterns) {
        const std::string saved = learning_data::encode(*decoded.responsePatterns);
        if (learning_data::encode(*savedAgain(saved, 3).responsePatterns) != saved)
            fuzzFailure("saved response patterns read back differently: " + saved);
    }
    if (decoded.history) {
        const std::string saved = decoded.history->toJsonText();
        if (savedAgain(saved, 1).history->toJsonText() != saved)
            fuzzFailure("a saved conversation history reads back differently: " + saved);
    }
}

// The three values voice calls remember, stored as the input's parts: the topics (a list split
// at 0x1F, or a plain text when the first byte is odd), the topic counts and the last feeling.
void callMemory(Bytes input)
{
    if (input.empty())
        return;
    // One store for many inputs, in a folder of its own: a fresh file for each would leave
    // little time for the reader. It starts again now and then, so that its file stays small.
    static QTemporaryDir folder;
    static std::unique_ptr<PreferenceStore> store;
    static int uses = 0;
    if (!store || ++uses % 1000 == 0) {
        store.reset();
        const QString path = QDir(folder.path()).filePath(QStringLiteral("memory.sqlite"));
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        store = std::make_unique<PreferenceStore>(path);
    }
    const QStringList parts = partsOf(input.subspan(1));
    const QString topics = QLatin1String(CrossSessionMemory::kTopicsKey);
    if ((input[0] & 1U) != 0)
        (void)store->setString(topics, parts.value(0));
    else
        (void)store->setStringList(topics, parts.value(0).split(QChar(0x1f)));
    (void)store->setString(QLatin1String(CrossSessionMemory::kTopicFrequencyKey), parts.value(1));
    (void)store->setString(QLatin1String(CrossSessionMemory::kLastEmotionKey), parts.value(2));
    CrossSessionMemory memory;
    memory.load(*store);
    if (memory.crossSessionTopics.size() > parts.value(0).size() + 1)
        fuzzFailure("more topics than were stored");
}

// --- Stores ---------------------------------------------------------------------------------

// The input is the preference store's file. Opening never throws; every value it then holds
// reads back as its type.
void preferences(Bytes input)
{
    const QString path = freshFile(QStringLiteral("prefs.sqlite"), input);
    PreferenceStore store(path);
    for (const QString &key : store.keys()) {
        const auto type = store.typeOf(key);
        const auto value = store.value(key);
        if (!type || !value)
            fuzzFailure("a listed key has no value");
        if (*type == PreferenceType::StringList)
            (void)store.getStringList(key);
    }
    (void)store.takeDamageNotices();
    store.flush();
}

// The input is the journal's database file: it opens or is refused with an error, and an open
// one lists and searches its entries or fails with an error.
void journal(Bytes input)
{
    const QString path = freshFile(QStringLiteral("rozodo.vo"), input);
    DatabaseFile file(path);
    if (finishThrew(DatabaseService::initialize(file)))
        return;
    DatabaseService service(file);
    (void)finishThrew(service.getJournalEntries());
    (void)finishThrew(service.searchJournalEntries(QStringLiteral("calm day")));
}

// The input is a file given to import (the export's JSON document, or its zip when it starts
// as one): it is imported into an empty folder or refused with a sentence for the user.
void dataImport(Bytes input)
{
    const QString file = freshFile(QStringLiteral("export"), input);
    const QString folder = scratch().filePath(QStringLiteral("data"));
    if (!QDir().mkpath(folder))
        fuzzFailure("cannot make the data folder");
    try {
        (void)data::importData(AppPaths::underDirectory(folder), file, data::ImportMode::intoEmptyFolder);
    } catch (const data::DataError &) {
    }
}

// --- Answers of outside services ------------------------------------------------------------

// The first byte picks the status, the bytes up to the first newline are the content type,
// the rest is the body.
HttpResponse responseOf(Bytes input)
{
    static constexpr std::array<int, 8> kStatuses = {200, 200, 200, 200, 401, 429, 500, 404};
    HttpResponse response;
    if (input.empty())
        return response;
    response.status = kStatuses[input[0] % kStatuses.size()];
    const QByteArray rest = bytesOf(input.subspan(1));
    const qsizetype newline = rest.indexOf('\n');
    if (newline >= 0) {
        response.contentType = QString::fromLatin1(rest.left(newline));
        response.body = rest.mid(newline + 1);
    } else {
        response.body = rest;
    }
    return response;
}

void chatModelAnswer(Bytes input)
{
    const ModelAnswer answer = readChatModelAnswer(responseOf(input)); // never throws
    if (!answer.isReply && answer.text.isEmpty())
        fuzzFailure("a failure without a text to show");
}

void soundServerAnswer(Bytes input)
{
    try {
        (void)readSoundServerAnswer(responseOf(input));
    } catch (const OutsideAnswerError &) {
    }
}

void voiceAnswer(Bytes input)
{
    try {
        const auto recording = readVoiceRecording(responseOf(input));
        if (recording && recording->isEmpty())
            fuzzFailure("an empty recording");
    } catch (const HttpError &) {
    }
}

constexpr std::array<Target, 10> kTargets = {{
        {"records", records},
        {"activity_log", activityLog},
        {"learning_data", learningData},
        {"call_memory", callMemory},
        {"preferences", preferences},
        {"journal", journal},
        {"data_import", dataImport},
        {"chat_model_answer", chatModelAnswer},
        {"sound_server_answer", soundServerAnswer},
        {"voice_answer", voiceAnswer},
}};

} // namespace

std::span<const Target> targets()
{
    return kTargets;
}

void prepare()
{
    static int argc = 1;
    static char name[] = "vovedi-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    // Failures are logged by design; millions of lines would only slow the run.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    app = new QCoreApplication(argc, argv);
    (void)scratch();
}

void fuzzFailure(std::string_view what)
{
    std::fprintf(stderr, "FUZZ FAILURE: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace vovedi::fuzz
