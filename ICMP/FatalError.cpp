/*
 * Keeps one process-wide fatal-error reporter; FatalError cuts the text, passes it to that
 * reporter or to standard error, then exits with failure.
 */
#include "ICMP/FatalError.h"

#include "Common/Utf8Text.h"

#include <cstdlib>
#include <iostream>

namespace vigil {
namespace {

constexpr std::size_t ShownLength = 255;

FatalErrorReporter& Reporter()
{
    static FatalErrorReporter reporter;
    return reporter;
}

}  // namespace

void SetFatalErrorReporter(FatalErrorReporter reporter)
{
    Reporter() = std::move(reporter);
}

void FatalError(const std::string& text)
{
    // CutLength keeps the cut outside a UTF-8 character.
    const std::string shown = text.substr(0, Utf8::CutLength(text, ShownLength));
    if (Reporter())
        Reporter()(shown);
    else
        std::cerr << shown << std::endl;
    std::exit(EXIT_FAILURE);
}

}  // namespace vigil
