/*
 * Adjusts the process's capability sets through libcap, each call reading or building a set that a
 * unique_ptr frees with cap_free.
 */
#include "ICMP/ProcessCapabilities.h"

#include "Common/Errors.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/capability.h>
#include <unistd.h>

namespace vigil {
namespace {

using Capabilities = std::unique_ptr<std::remove_pointer_t<cap_t>, decltype(&::cap_free)>;

Capabilities Current()
{
    return Capabilities(::cap_get_proc(), ::cap_free);
}

}  // namespace

void RaiseNetRawIfPermitted()
{
    const Capabilities caps = Current();
    cap_flag_value_t permitted = CAP_CLEAR;
    // Nothing changes unless CAP_NET_RAW is in the permitted set, since only a permitted
    // capability can be made effective.
    if (!caps || ::cap_get_flag(caps.get(), CAP_NET_RAW, CAP_PERMITTED, &permitted) != 0) return;
    if (permitted != CAP_SET) return;
    const cap_value_t netRaw[] = {CAP_NET_RAW};
    ::cap_set_flag(caps.get(), CAP_EFFECTIVE, 1, netRaw, CAP_SET);
    ::cap_set_proc(caps.get());  // when refused, opening the raw socket reports why
}

void DropFileCapabilities()
{
    if (::getuid() == 0) return;
    // cap_init gives an empty set, and applying it clears the permitted, effective and inheritable
    // sets.
    const Capabilities none(::cap_init(), ::cap_free);
    if (!none || ::cap_set_proc(none.get()) != 0)
        throw Error(std::string("Unable to drop capabilities: ") + std::strerror(errno));
}

}  // namespace vigil
