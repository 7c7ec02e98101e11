// The writer process of the crash test: it rewrites settings in a loop until
// it is killed. Every write flips one key between its two values.
//
//   ini_writer_child FILE (SECTION KEY VALUE_A VALUE_B)...
//
// Prints "ready" once its first write has gone through. Stops by itself when
// its parent goes away or after two minutes, so it never outlives a test.
//
//   ini_writer_child --keys FILE PREFIX COUNT
//
// Writes COUNT distinct keys PREFIX0..PREFIXn (value "v" and the number) into
// section [Keys], one write each; exits 1 at the first write that fails.
//
//   ini_writer_child --hold FILE
//
// Takes and releases the file's lock in a loop, holding it a little each
// time; prints "holding" while it holds it for the first time.

#include "platform/IniFile.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

struct Entry {
    QString section, key, a, b;
};

} // namespace

namespace {

int writeKeys(const QString &file, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!WriteIniValue(file, QStringLiteral("Keys"), prefix + QString::number(i), "v" + QString::number(i))) {
            std::fprintf(stderr, "write %d failed\n", i);
            return 1;
        }
    }
    return 0;
}

int holdLock(const QString &file)
{
    const pid_t parent = getppid();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool announced = false;
    while (getppid() == parent && std::chrono::steady_clock::now() < deadline) {
        const IniFileTransaction transaction(file);
        if (transaction.isLocked() && !announced) {
            std::fputs("holding\n", stdout);
            std::fflush(stdout);
            announced = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--keys") == 0)
        return writeKeys(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]), std::atoi(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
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
