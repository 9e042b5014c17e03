/*
 * Runs each step in order, catching standard exceptions so that later steps still run, then
 * rethrows what failed.
 */
#include "Common/EveryStep.h"

#include "Common/Errors.h"

#include <exception>
#include <string>
#include <vector>

namespace vigil {

void RunEveryStep(std::initializer_list<std::function<void()>> steps)
{
    std::exception_ptr first;
    std::vector<std::string> messages;
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception& e) {
            // Only the first exception is kept, so a lone failure is rethrown with its own type.
            if (!first) first = std::current_exception();
            messages.push_back(e.what());
        }
    }
    if (messages.size() == 1) std::rethrow_exception(first);
    if (messages.empty()) return;
    std::string joined = ErrorBoxText(messages.front());
    for (std::size_t i = 1; i < messages.size(); ++i)
        joined += '\n' + (i + 1 < messages.size() ? ErrorBoxText(messages[i]) : messages[i]);
    throw Error(joined);
}

}  // namespace vigil
