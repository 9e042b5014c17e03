#pragma once

#include "ICMP/IpAddress.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace vigil {

// Name and address lookups through the system resolver. Every call is
// thread-safe. IPv4 addresses as numbers are in network order.

struct NameLookup {
    IpAddress address;
    std::string officialName;
};

// The address written in text, or all ones when the text is no numeric
// IPv4 address (so "255.255.255.255" gives all ones too).
std::uint32_t NumericAddress(const std::string& text);

// A host written as an address: an IPv4 address as inet_addr reads it,
// else an IPv6 address.
std::optional<IpAddress> NumericTarget(const std::string& text);

// The dotted-decimal text of an IPv4 address.
std::string DottedAddress(std::uint32_t address);

// The address of a name and its canonical name: the first IPv4 address,
// or the first IPv6 address of a name that has no IPv4 address.
std::optional<NameLookup> LookUpName(const std::string& name);

// The name registered for an address, if there is one.
std::optional<std::string> LookUpAddress(const IpAddress& address);

// The address that text writes: an IPv4 address as inet_addr reads it, else
// an IPv6 address; nothing for a name.
std::optional<IpAddress> NumericHost(const std::string& text);

// A probe's host as the probe resolves it: a numeric address with the name
// registered for it, or NameUnavailable; a name with its address and
// canonical name (LookUpName). Nothing when a name is not found.
// lookingUp holds true while the lookup runs, for other threads to see.
std::optional<NameLookup> ResolveProbeHost(const std::string& text, std::atomic<bool>& lookingUp);

}  // namespace vigil
