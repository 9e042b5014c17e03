#include "Common/DateTimeText.h"

#include "Common/Utf8Text.h"

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <wchar.h>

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

// The wide form gives the locale's texts as code points in any character
// set, so the date of a locale in EUC-JP or ISO-8859-1 comes out right too.
std::string Format(const wchar_t* format, const std::tm& tm, locale_t locale)
{
    wchar_t buffer[128];
    const std::size_t n = wcsftime_l(buffer, sizeof buffer / sizeof buffer[0], format, &tm, locale);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) Utf8::Append(text, static_cast<char32_t>(buffer[i]));
    return text;
}

std::string Text(std::time_t when, locale_t locale)
{
    std::tm tm{};
    localtime_r(&when, &tm);
    return Format(L"%x", tm, locale) + ' ' + Format(L"%X", tm, locale);
}

}  // namespace

std::string DateTimeText(std::time_t when)
{
    return Text(when, TimeLocale());
}

std::string DateTimeText(std::time_t when, const char* localeName)
{
    const locale_t locale = newlocale(LC_TIME_MASK, localeName, static_cast<locale_t>(0));
    if (!locale) return {};
    std::string text = Text(when, locale);
    freelocale(locale);
    return text;
}

std::string LocalTimeText(std::time_t when, const wchar_t* format)
{
    std::tm tm{};
    localtime_r(&when, &tm);
    return Format(format, tm, TimeLocale());
}

std::string NowText()
{
    return DateTimeText(std::time(nullptr));
}

}  // namespace vigil
