// Writes round after round of large values into a preference file, announcing each round
// on standard output, until it is killed. The atomicity test kills it at varied moments and
// then checks that every key holds one whole value.

#include "core/preference_store.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    vovedi::PreferenceStore store(QString::fromLocal8Bit(argv[1]));
    for (qint64 round = 0;; ++round) {
        const QChar letter(static_cast<char16_t>(u'a' + round % 26));
        store.setString(QStringLiteral("big"), QString(1 << 20, letter));
        store.setStringList(QStringLiteral("list"), QStringList(2000, QString(64, letter)));
        store.setInt(QStringLiteral("round"), round);
        if (round % 3 == 0)
            store.flush();
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
