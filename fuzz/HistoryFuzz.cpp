#include "History/HistoryLog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vigil::HistoryLog log;
    log.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    // Every line end is CR LF once read; reading the text again changes nothing.
    const std::string text = log.Text();
    log.SetText(text);
    if (log.Text() != text) __builtin_trap();
    log.AddLine("10.0.0.1");
    log.TrimToShownLines();
    if (log.Text().find("10.0.0.1") == std::string::npos) __builtin_trap();
    return 0;
}
