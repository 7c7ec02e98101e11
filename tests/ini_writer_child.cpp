// The writer process of the crash test: it rewrites settings in a loop until
// it is killed. Every write flips one key between its two values.
//
//   ini_writer_child FILE (SECTION KEY VALUE_A VALUE_B)...
//
// Prints "ready" once its first write has gone through. Stops by itself when
// its parent goes away or after two minutes, so it never outlives a test.

#include "platform/IniFile.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

struct Entry {
    QString section, key, a, b;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6 || (argc - 2) % 4 != 0) {
        std::fputs("usage: ini_writer_child FILE (SECTION KEY VALUE_A VALUE_B)...\n", stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    QList<Entry> entries;
    for (int i = 2; i + 3 < argc; i += 4) {
        entries.append({QString::fromUtf8(argv[i]), QString::fromUtf8(argv[i + 1]), QString::fromUtf8(argv[i + 2]),
            QString::fromUtf8(argv[i + 3])});
    }

    const pid_t parent = getppid();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool announced = false;
    for (;;) {
        for (const Entry &e : entries) {
            const QString next = ReadIniValue(file, e.section, e.key) == e.a ? e.b : e.a;
            if (WriteIniValue(file, e.section, e.key, next) && !announced) {
                std::fputs("ready\n", stdout);
                std::fflush(stdout);
                announced = true;
            }
        }
        if (getppid() != parent || std::chrono::steady_clock::now() > deadline)
            return 0;
    }
}
