#include "Settings/NumberStep.h"

#include "Common/Errors.h"
#include "Common/IntConversion.h"

#include <algorithm>
#include <cstdint>

namespace vigil {

std::string StepNumberText(std::string_view text, int step, NumberRange range)
{
    std::int64_t number = 0;
    try {
        number = StrToInt(text);
    } catch (const Error&) {
        // Not an error of the arrows: the text stays for the user to mend,
        // and Apply reports it.
        return std::string(text);
    }
    const std::int64_t stepped = std::clamp<std::int64_t>(number + step, range.minimum, range.maximum);
    return std::to_string(stepped);
}

}  // namespace vigil
