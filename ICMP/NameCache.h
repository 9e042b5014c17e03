#pragma once

#include "ICMP/Resolver.h"
#include "ICMP/SweepSchedule.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vigil {

// The resolver and the clock of a name cache; tests give their own.
struct NameLookups {
    using Clock = std::chrono::steady_clock;
    std::function<std::optional<NameLookup>(const std::string& name)> name = LookUpName;
    std::function<std::optional<std::string>(const IpAddress& address)> address = LookUpAddress;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

// The hosts' addresses and names for the sweeps. Lookups run on a few
// worker threads of their own, so that no lookup holds up a request; until
// a name's first lookup has ended its host waits. A name is looked up when
// first asked for and again at most once a minute, and so is the reverse
// name of a numeric address when it is wanted. The names that hosts need
// before they can be probed go first: a reverse lookup waits while one is
// queued, and reverse lookups never take the last free worker, so that a
// name server that never answers them holds up no host's own name.
class NameCache : public TargetSource {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration Refresh = std::chrono::minutes(1);
    static constexpr int Workers = 4;

    using Lookups = NameLookups;

    explicit NameCache(Lookups lookups = Lookups());
    // Does not wait for a lookup that hangs: the worker ends after it.
    ~NameCache() override;
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;

    HostTarget Target(const std::string& text, bool resolve) override;
    // Forgets every name, so that each is looked up anew.
    void Forget();
    // Waits until no lookup is queued or running.
    void WaitIdle();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vigil
