#pragma once

#include "ICMP/EchoFamily.h"

#include <cstdint>

namespace vigil {

// Lets through to a raw socket of family only the echo replies that carry
// identifier and the errors that may quote a request, so that the echo
// traffic of other programs never fills its receive buffer.
bool InstallRawSocketFilter(int fd, const EchoFamily& family, std::uint16_t identifier);

}  // namespace vigil
