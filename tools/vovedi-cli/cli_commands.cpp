#include "cli_commands.h"

#include "app/app_services.h"
#include "core/preference_store.h"
#include "platform/secure_store.h"
#include "services/chat/ai_service.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace vovedi::cli {
namespace {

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

void reportDamageNotices(PreferenceStore &store, std::FILE *err)
{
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
    const QString key = QString::fromStdString(readLine(in).value_or(std::string())).trimmed();
    QString failure;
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
    writeLine(out, dump.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace vovedi::cli
