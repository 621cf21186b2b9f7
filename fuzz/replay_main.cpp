// Feeds every kept fuzz input (fuzz/corpus/<target>/*) through the same entries the fuzz
// targets use, without libFuzzer, so that the normal build keeps every case found. A fault
// ends the run with a crash or a sanitizer report naming the input last read.
//
//   fuzz_replay CORPUS_DIR             every target's folder
//   fuzz_replay --target NAME FILE...  these files through one target

#include "fuzz_entries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using vovedi::fuzz::Target;

bool feed(const Target &target, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Named before it runs: a crash leaves this as the last line.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(target.name.size()), target.name.data(),
            qPrintable(QFileInfo(path).fileName()));
    target.entry(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())));
    return true;
}

const Target *targetNamed(const char *name)
{
    for (const Target &target : vovedi::fuzz::targets())
        if (target.name == name)
            return &target;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR | --target NAME FILE...\n", argv[0]);
        return 2;
    }
    vovedi::fuzz::prepare();
    if (std::strcmp(argv[1], "--target") == 0) {
        const Target *target = argc > 2 ? targetNamed(argv[2]) : nullptr;
        if (!target) {
            std::fprintf(stderr, "no such target\n");
            return 2;
        }
        bool ok = true;
        for (int i = 3; i < argc; ++i)
            ok = feed(*target, QString::fromLocal8Bit(argv[i])) && ok;
        return ok ? 0 : 1;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    int total = 0;
    bool ok = true;
    for (const Target &target : vovedi::fuzz::targets()) {
        const QDir folder(root.filePath(QString::fromLatin1(target.name.data(), static_cast<qsizetype>(target.name.size()))));
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "no inputs for %.*s in %s\n", static_cast<int>(target.name.size()),
                    target.name.data(), qPrintable(folder.path()));
            ok = false;
        }
        for (const QString &file : files) {
            ok = feed(target, folder.filePath(file)) && ok;
            ++total;
        }
    }
    std::printf("%d inputs replayed\n", total);
    return ok ? 0 : 1;
}
