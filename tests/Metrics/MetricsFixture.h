/*
 * Builds ProbeRecord values for metrics tests: Answer gives a replied record with its round-trip
 * time and no echo status, and Failure gives an unanswered one marked NoEchoReply, with a fixed
 * reason and an optional alarm flag.
 */
#pragma once

#include "Results/ProbeRecord.h"

#include <cstdint>
#include <string>

namespace vigil::test {

inline ProbeRecord Answer(HostKey key, std::string address, std::uint32_t micros)
{
    ProbeRecord record;
    record.key = key;
    record.address = std::move(address);
    record.replied = true;
    record.microseconds = micros;
    record.status = EchoStatus::None;
    return record;
}

inline ProbeRecord Failure(HostKey key, std::string address, bool alarm = false)
{
    ProbeRecord record;
    record.key = key;
    record.address = std::move(address);
    record.status = EchoStatus::NoEchoReply;
    record.reason = "No response from";
    record.alarm = alarm;
    return record;
}

}  // namespace vigil::test
