#include "Common/DateTimeText.h"

#include <clocale>
#include <locale.h>

namespace vigil {
namespace {

// The LC_TIME of the environment, read once; "C" when it names no locale.
locale_t TimeLocale()
{
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

std::string Format(const char* format, const std::tm& tm)
{
    char buffer[128];
    const std::size_t n = strftime_l(buffer, sizeof buffer, format, &tm, TimeLocale());
    return std::string(buffer, n);
}

}  // namespace

std::string DateTimeText(std::time_t when)
{
    std::tm tm{};
    localtime_r(&when, &tm);
    return Format("%x", tm) + ' ' + Format("%X", tm);
}

std::string NowText()
{
    return DateTimeText(std::time(nullptr));
}

}  // namespace vigil
