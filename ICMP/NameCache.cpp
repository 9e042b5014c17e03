/*
 * Caches each host text's address and names, filled by detached worker threads that take lookup
 * jobs from two queues under one mutex. Target records use, queues a forward lookup for a name or
 * a reverse lookup for a numeric address when one is due, and answers from whatever results are
 * already stored. Workers drop the mutex while a lookup runs and store the result only if the
 * entry still exists and no Forget has bumped the generation since queueing. One condition
 * variable wakes workers for new jobs and WaitIdle for finished ones.
 */
#include "ICMP/NameCache.h"

#include "ICMP/EchoProbe.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace vigil {
namespace {

using Clock = NameCache::Clock;

// One lookup of an entry: when it last ended, and whether one is queued.
struct LookupState {
    bool queued = false;
    std::optional<Clock::time_point> ended;

    // A lookup is due when none is queued or running and either none has ended or Refresh has
    // passed since: ended at t, it is due again from t plus one minute.
    bool Due(Clock::time_point now) const { return !queued && (!ended || now - *ended >= NameCache::Refresh); }
};

struct Entry {
    std::optional<IpAddress> numeric;
    LookupState forward, reverse;
    std::optional<NameLookup> found;
    std::optional<std::string> reverseName;
    Clock::time_point used;
};

struct Job {
    std::uint64_t generation;
    std::string text;
    bool reverse;
};

}  // namespace

struct NameCache::Shared {
    Lookups lookups;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Entry> entries;
    std::deque<Job> forwardJobs, reverseJobs;
    std::uint64_t generation = 0;
    int busy = 0;         // workers in a lookup
    int reverseBusy = 0;  // of them, in a reverse lookup
    bool stop = false;

    void Queue(Entry& entry, const std::string& text, bool reverse)
    {
        (reverse ? entry.reverse : entry.forward).queued = true;
        (reverse ? reverseJobs : forwardJobs).push_back({generation, text, reverse});
        // Notifies all, since idle workers and WaitIdle wait on the same variable.
        changed.notify_all();
    }

    bool Idle() const { return forwardJobs.empty() && reverseJobs.empty() && busy == 0; }

    // A name first; a reverse lookup only while another worker stays free.
    std::optional<Job> NextJob()
    {
        std::deque<Job>* jobs = nullptr;
        if (!forwardJobs.empty())
            jobs = &forwardJobs;
        else if (!reverseJobs.empty() && reverseBusy < Workers - 1)
            jobs = &reverseJobs;
        if (!jobs) return std::nullopt;
        Job job = std::move(jobs->front());
        jobs->pop_front();
        return job;
    }

    // Drops the entries of texts that no plan has named for a while.
    void Prune(Clock::time_point now)
    {
        // Runs only on the first request of a new text, so an entry lives until Target has not
        // named it for over two Refresh periods.
        std::erase_if(entries, [now](const auto& item) { return now - item.second.used > 2 * Refresh; });
    }

    void Work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            std::optional<Job> next;
            // The predicate takes the job while the lock is still held, so no two workers get the
            // same one.
            changed.wait(lock, [this, &next] { return stop || (next = NextJob()); });
            if (stop) return;
            Job job = std::move(*next);
            ++busy;
            if (job.reverse) ++reverseBusy;
            const auto queued = entries.find(job.text);
            // The numeric address is copied out under the lock; a reverse job whose entry was
            // pruned looks up nothing.
            const auto numeric = queued != entries.end() ? queued->second.numeric : std::nullopt;
            lock.unlock();
            std::optional<NameLookup> found;
            std::optional<std::string> reverseName;
            if (job.reverse && numeric)
                reverseName = lookups.address(*numeric);
            else if (!job.reverse)
                found = lookups.name(job.text);
            const Clock::time_point ended = lookups.now();
            lock.lock();
            --busy;
            if (job.reverse) --reverseBusy;
            const auto entry = entries.find(job.text);
            // A result queued before the latest Forget, or for a text no longer cached, is
            // dropped.
            if (job.generation == generation && entry != entries.end()) {
                LookupState& state = job.reverse ? entry->second.reverse : entry->second.forward;
                state = {false, ended};
                if (job.reverse)
                    entry->second.reverseName = std::move(reverseName);
                else
                    entry->second.found = std::move(found);
            }
            changed.notify_all();
        }
    }
};

NameCache::NameCache(Lookups lookups) : shared_(std::make_shared<Shared>())
{
    shared_->lookups = std::move(lookups);
    // Each worker holds its own shared_ptr, so the shared state outlives the cache while a lookup
    // is still running.
    for (int worker = 0; worker < Workers; ++worker) std::thread([shared = shared_] { shared->Work(); }).detach();
}

NameCache::~NameCache()
{
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    // Queued jobs are abandoned; a worker inside a lookup finishes it, then sees stop and ends.
    shared_->changed.notify_all();
}

HostTarget NameCache::Target(const std::string& text, bool resolve)
{
    Shared& shared = *shared_;
    const Clock::time_point now = shared.lookups.now();
    std::lock_guard lock(shared.mutex);
    auto [item, added] = shared.entries.try_emplace(text);
    Entry& entry = item->second;
    entry.used = now;  // before pruning, which keeps what was used just now
    if (added) {
        entry.numeric = NumericTarget(text);
        shared.Prune(now);
    }
    if (entry.numeric) {
        if (resolve && entry.reverse.Due(now)) shared.Queue(entry, text, true);
        // Without resolve, the reverse name is not shown even when one is cached.
        const std::string name = resolve ? entry.reverseName.value_or(NameUnavailable) : NameUnavailable;
        return {HostTarget::State::Found, *entry.numeric, name};
    }
    if (entry.forward.Due(now)) shared.Queue(entry, text, false);
    // No forward lookup has ended yet, so the default target is returned and the host waits.
    if (!entry.forward.ended) return {};
    // A failed lookup reports NotFound with the text itself as the name.
    if (!entry.found) return {HostTarget::State::NotFound, {}, text};
    return {HostTarget::State::Found, entry.found->address, entry.found->officialName};
}

void NameCache::Forget()
{
    std::lock_guard lock(shared_->mutex);
    // Bumping the generation marks the results of jobs already running as stale.
    ++shared_->generation;
    shared_->entries.clear();
    shared_->forwardJobs.clear();
    shared_->reverseJobs.clear();
}

void NameCache::WaitIdle()
{
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->Idle(); });
}

}  // namespace vigil
