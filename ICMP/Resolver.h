#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vigil {

// Name and address lookups through the system resolver. Every call is
// thread-safe. Addresses are IPv4 in network order.

struct NameLookup {
    std::uint32_t address;
    std::string officialName;
};

// The address written in text, or all ones when the text is no numeric
// address (so "255.255.255.255" gives all ones too).
std::uint32_t NumericAddress(const std::string& text);

// The dotted-decimal text of an address.
std::string DottedAddress(std::uint32_t address);

// The first IPv4 address of a name and its canonical name.
std::optional<NameLookup> LookUpName(const std::string& name);

// The name registered for an address, if there is one.
std::optional<std::string> LookUpAddress(std::uint32_t address);

}  // namespace vigil
