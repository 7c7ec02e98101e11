// The engine needs the C numeric locale. setlocale changes the whole process
// and is not safe while other threads run (an engine's own threads read the
// locale), so it is called once, not at every engine made. This test stands
// between the program and the C library's setlocale to count the calls.
#include "platform/player/EngineLocale.h"
#include "platform/player/MpvCore.h"

#include <QTest>

#include <atomic>
#include <clocale>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<int> numericChanges{0};

} // namespace

// Every call of the process, the libraries' included, comes here first.
extern "C" char *setlocale(int category, const char *locale) noexcept
{
    using Real = char *(*)(int, const char *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "setlocale"));
    if (locale && (category == LC_NUMERIC || category == LC_ALL))
        numericChanges.fetch_add(1);
    return real(category, locale);
}

class TestEngineLocale : public QObject {
    Q_OBJECT
private slots:
    void enginesSetTheLocaleOnce();
};

void TestEngineLocale::enginesSetTheLocaleOnce()
{
    // The application object has set the user's locale (a change counted).
    QVERIFY(numericChanges.load() >= 1);
    const int before = numericChanges.load();
    {
        MpvCore first(QStringLiteral("null"));
        QVERIFY(first.isValid());
        QCOMPARE(std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C"), 0);
        // Made while the first engine's threads run: no change of the locale.
        MpvCore second(QStringLiteral("null"));
        MpvCore third(QStringLiteral("null"));
        QVERIFY(second.isValid() && third.isValid());
    }
    MpvCore later(QStringLiteral("null"));
    QVERIFY(later.isValid());
    UseEngineNumberLocale();
    QCOMPARE(numericChanges.load() - before, 1);
    QCOMPARE(std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C"), 0);
}

QTEST_GUILESS_MAIN(TestEngineLocale)
#include "tst_enginelocale.moc"
