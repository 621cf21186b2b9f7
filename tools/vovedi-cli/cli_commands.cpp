/*
 * Terminal commands over the app's services, each returning a process exit code. chat drives the
 * AI service synchronously through QCoro::waitFor, one input line at a time, and prints each reply
 * only after the history save has been awaited. The other commands dump preferences as JSON, store
 * the API key, export or import data, and report restore and damage notices on the error stream.
 * The output helpers flush after every line so a reader on a pipe sees each line at once.
 */
#include "cli_commands.h"

#include "app/app_services.h"
#include "core/preference_store.h"
#include "platform/secure_store.h"
#include "services/backup/backup_restore.h"
#include "services/chat/ai_service.h"
#include "services/data/data_export.h"
#include "services/data/data_import.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace vovedi::cli {
namespace {

// Reads bytes up to a newline and drops the newline; a carriage return is kept and left to the
// caller's trim. At end of input a non-empty unterminated line is still returned, and only an
// empty remainder gives nullopt. So a blank line in the middle yields "", while the end yields
// nullopt.
std::optional<std::string> readLine(std::FILE *in)
{
    std::string line;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF) {
        if (c == '\n')
            return line;
        line.push_back(static_cast<char>(c));
    }
    if (line.empty())
        return std::nullopt;
    return line;
}

void printLine(std::FILE *to, const QString &text)
{
    // The QString goes out as UTF-8 with a newline and is flushed at once.
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

// For text that is already a UTF-8 std::string, such as a JSON dump.
void writeLine(std::FILE *out, const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

} // namespace

int chat(AppServices &services, std::FILE *in, std::FILE *out, bool jsonLines)
{
    AiService &ai = services.get<AiService>();
    // The first answer should already know whether a remote key is configured.
    QCoro::waitFor(ai.loadApiKey());
    int status = 0;
    // The loop ends only at end of input. Lines blank after trimming are skipped, and a failed
    // save sets status 1 without stopping the chat.
    while (const auto line = readLine(in)) {
        const QString text = QString::fromUtf8(line->data(), static_cast<qsizetype>(line->size())).trimmed();
        if (text.isEmpty())
            continue;
        QCoro::waitFor(ai.sendMessage(text));
        // A reply is printed once the exchange is in the store, so a reply that was seen is
        // never lost to a crash.
        if (!QCoro::waitFor(ai.historySaved())) {
            std::fputs("The conversation could not be saved.\n", stderr);
            status = 1;
        }
        // The last message is taken as the reply; with no messages an empty line is printed.
        const QString reply = ai.messages().isEmpty() ? QString() : ai.messages().back().text;
        if (jsonLines) {
            nlohmann::ordered_json json;
            json["reply"] = reply.toStdString();
            writeLine(out, json.dump());
        } else {
            writeLine(out, reply.toStdString());
        }
    }
    services.store().flush(); // the last saves reach the file before the process ends
    return status;
}

void finishPendingRestore(const AppPaths &paths, std::FILE *err)
{
    // applyPendingRestore yields a value only when a restore was carried out, so the notice is
    // printed only then.
    if (const auto restored = backup::applyPendingRestore(paths, RealClock().now()))
        std::fprintf(err, "%s\n", qPrintable(restored->notice()));
}

void reportDamageNotices(PreferenceStore &store, std::FILE *err)
{
    // takeDamageNotices drains the pending notices, so each is printed once, by the first call or
    // by the signal. Using the store as the connection's context ends the connection when the
    // store goes away.
    const auto print = [&store, err] {
        for (const QString &notice : store.takeDamageNotices()) {
            const QByteArray text = notice.toUtf8() + '\n';
            std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), err);
        }
        std::fflush(err);
    };
    print();
    QObject::connect(&store, &PreferenceStore::damageNoticed, &store, print);
}

int setApiKey(AppServices &services, std::FILE *in)
{
    // End of input reads as an empty line, so the key is removed.
    const QString key = QString::fromStdString(readLine(in).value_or(std::string())).trimmed();
    QString failure;
    // The lambda captures by reference, and those references stay valid because waitFor returns
    // only after the task has finished. A write exception is caught inside the coroutine and
    // turned into the failure text.
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await services.secureStore().write(QLatin1String(AiService::kApiKeyKey), key);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
    }());
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "The key could not be stored: %s\n", qPrintable(failure));
        return 1;
    }
    std::fputs(key.isEmpty() ? "The API key was removed.\n" : "The API key was stored.\n", stderr);
    return 0;
}

int dumpPreferences(const PreferenceStore &store, std::FILE *out)
{
    nlohmann::ordered_json dump = nlohmann::ordered_json::object();
    for (const QString &key : store.keys()) {
        // Keys without a value are skipped. Texts become strings, lists become arrays, and
        // non-finite doubles become null since JSON cannot hold them. Any other alternative is
        // assigned as it stands.
        const auto value = store.value(key);
        if (!value)
            continue;
        auto &slot = dump[key.toStdString()];
        std::visit(
                [&](const auto &v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, QString>) {
                        slot = v.toStdString();
                    } else if constexpr (std::is_same_v<V, QStringList>) {
                        slot = nlohmann::ordered_json::array();
                        for (const QString &item : v)
                            slot.push_back(item.toStdString());
                    } else if constexpr (std::is_same_v<V, double>) {
                        slot = std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json();
                    } else {
                        slot = v;
                    }
                },
                *value);
    }
    // Indent of 2 with ensure_ascii off; the replace handler turns invalid UTF-8 into U+FFFD
    // instead of throwing.
    writeLine(out, dump.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return 0;
}

int exportData(const AppPaths &paths, const ExportRequest &request, std::FILE *out, std::FILE *err)
{
    try {
        const data::ExportSummary summary = data::exportData(paths, request.file, {request.withAudio});
        printLine(out,
                QStringLiteral("Exported %1 preferences, %2 journal rows and %3 recordings to %4.")
                        .arg(summary.preferences)
                        .arg(summary.journalRows)
                        .arg(summary.audioFiles)
                        .arg(request.file));
        // The tables are written only after the main export has succeeded. A DataError from either
        // step gives exit code 1, even if the export file was already written.
        if (!request.csvFolder.isEmpty()) {
            const QStringList files = data::exportCsv(paths, request.csvFolder);
            printLine(out, QStringLiteral("Wrote %1 tables to %2.").arg(files.size()).arg(request.csvFolder));
        }
        return 0;
    } catch (const data::DataError &error) {
        printLine(err, error.message());
        return 1;
    }
}

int importData(const AppPaths &paths, const QString &file, bool merge, std::FILE *out, std::FILE *err)
{
    try {
        // merge picks the mode. Without it the import targets an empty folder, and a folder
        // holding data fails with folderHoldsData, which adds the --merge hint.
        const data::ImportSummary summary =
                data::importData(paths, file, merge ? data::ImportMode::merge : data::ImportMode::intoEmptyFolder);
        printLine(out,
                QStringLiteral("Imported %1 preferences, %2 records into existing lists, %3 journal rows and %4 "
                               "recordings from %5.")
                        .arg(summary.preferencesAdded)
                        .arg(summary.recordsAdded)
                        .arg(summary.journalRowsAdded)
                        .arg(summary.audioFilesAdded)
                        .arg(file));
        return 0;
    } catch (const data::DataError &error) {
        printLine(err, error.message());
        if (error.kind() == data::DataError::Kind::folderHoldsData)
            printLine(err, QStringLiteral("Run the import again with --merge to add what is missing."));
        return 1;
    }
}

} // namespace vovedi::cli
