// Included ahead of every test source in the sanitizer build, where code
// runs two to three times slower and the engine's threads, the test's and
// the virtual X server share two cores: each QTRY_ wait of QtTest gets
// three times the time written beside it there. The normal build keeps
// the times as written, so a change that makes something late still fails
// there.
#pragma once

#include <QtTest/qtestcase.h>

#ifdef QTRY_IMPL
#undef QTRY_IMPL
// clang-format off
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_timeoutValue = 3 * (timeout); \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50; \
    { \
        QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) \
    } \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
// clang-format on
#else
#error "QtTest's QTRY_IMPL is gone: give the sanitizer build's waits their time another way"
#endif
