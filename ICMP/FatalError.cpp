#include "ICMP/FatalError.h"

#include <cstdlib>
#include <iostream>

namespace vigil {
namespace {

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
    const std::string shown = text.substr(0, 255);
    if (Reporter())
        Reporter()(shown);
    else
        std::cerr << shown << std::endl;
    std::exit(EXIT_FAILURE);
}

}  // namespace vigil
