/*
 * Sets the C numeric locale once per process, whoever calls first.
 */
#include "EngineLocale.h"

#include <clocale>
#include <mutex>

void UseEngineNumberLocale()
{
    static std::once_flag once;
    std::call_once(once, [] { std::setlocale(LC_NUMERIC, "C"); });
}
