/*
 * Moves result jobs from the callers' threads to one worker thread that writes them to the results
 * database. Send stamps each job with the clock's time, appends it to the shared queue under the
 * mutex and counts the call. The worker swaps the whole queue out and appends it to its own
 * pending list. It writes runs of same-kind jobs in one transaction each, then builds hours and
 * purges old rows. After each pass it publishes the sent count it took as written and signals
 * done, which Drain waits on; Finish sets stop, and the last pass drops what is still pending,
 * closes the file and marks finished.
 */
#include "Results/ResultsWriter.h"

#include "Results/ResultsFile.h"
#include "Results/ResultsTables.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace vigil {

namespace {

using Ms = std::chrono::milliseconds;

// The queued time, in clock milliseconds, is what DropOld compares against to age out jobs that
// could not be written.
struct Queued {
    ResultsJob job;
    std::int64_t queuedMs = 0;
};

std::int64_t MsOf(std::chrono::system_clock::time_point at)
{
    return std::chrono::duration_cast<Ms>(at.time_since_epoch()).count();
}

// Open and close markers are never written as rows, end a write segment, and are never dropped by
// age.
bool IsMarker(const ResultsJob& job) { return std::holds_alternative<OpenFile>(job) || std::holds_alternative<CloseFile>(job); }
bool IsOutage(const ResultsJob& job) { return std::holds_alternative<OutageBegun>(job) || std::holds_alternative<OutageEnded>(job); }

}  // namespace

// The queue, sent, written, stop and finished are touched only under mutex; lastMinutesNs is
// atomic so LastMinutesTime reads it without the lock.
struct ResultsWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Queued> queue;
    // sent counts Send calls, not jobs; written is the sent value the worker had taken when it
    // ended a pass, so Drain compares the two.
    std::uint64_t sent = 0;
    std::uint64_t written = 0;
    bool stop = false;
    bool finished = false;
    std::atomic<std::int64_t> lastMinutesNs{0};
    ResultsWriter::Clock clock;
};

namespace {

// The writer's own state, touched by its thread alone.
class Worker {
public:
    Worker(std::string path, ResultsWriter::Report report, ResultsWriter::Clock clock, ResultsWriter::Options options,
           ResultsWriter::Shared& shared)
        : path_(std::move(path)), report_(std::move(report)), clock_(std::move(clock)), options_(options), shared_(shared)
    {
    }

    void Run();

private:
    std::string path_;
    ResultsWriter::Report report_;
    ResultsWriter::Clock clock_;
    ResultsWriter::Options options_;
    ResultsWriter::Shared& shared_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ResultsTables> tables_;
    std::deque<Queued> pending_;
    // refused_ discards jobs until the next OpenFile; failing_ means a write failed and none has
    // succeeded since, which mutes repeated reports and skips maintenance.
    bool refused_ = false;
    bool failing_ = false;
    // checked_ becomes true after the first successful open; builtHour_ of -1 forces BuildHours
    // after every open; an empty lastPurgeMs_ makes the first Maintain purge.
    bool checked_ = false;
    std::int64_t builtHour_ = -1;
    std::optional<std::int64_t> lastPurgeMs_;

    void Process();
    bool Open();
    bool WriteSegment();
    void Write(const ResultsJob& job);
    void Maintain();
    void Fail(const DatabaseError& error);
    // A write or a purge failed: a damaged file is refused, anything else
    // is a failing write to try again.
    void Trouble(const DatabaseError& error);
    void Refuse(const std::string& message);
    void Close();
    void DropOld(std::int64_t beforeMs, const char* why);
};

void Worker::Run()
{
    for (;;) {
        std::deque<Queued> taken;
        std::uint64_t target = 0;
        bool stop = false;
        {
            std::unique_lock lock(shared_.mutex);
            auto woken = [this] { return !shared_.queue.empty() || shared_.stop; };
            // With nothing pending it sleeps until a Send or stop; with jobs held after a failure
            // it also wakes every retryEvery to try them again.
            if (pending_.empty())
                shared_.wake.wait(lock, woken);
            else
                shared_.wake.wait_for(lock, options_.retryEvery, woken);
            taken.swap(shared_.queue);
            // Read under the same lock as the swap, so every Send counted in target has its jobs
            // in taken.
            target = shared_.sent;
            stop = shared_.stop;
        }
        for (Queued& queued : taken) pending_.push_back(std::move(queued));
        Process();
        if (!stop) Maintain();
        std::lock_guard lock(shared_.mutex);
        // Set even when jobs stay pending after a failure, so Drain returns rather than waiting
        // for the disk to recover.
        shared_.written = target;
        if (stop) {
            // At stop every job still pending is dropped, with a count on stderr, before the file
            // is closed.
            DropOld(std::numeric_limits<std::int64_t>::max(), "at the end");
            Close();
            shared_.finished = true;
        }
        shared_.done.notify_all();
        if (stop) return;
    }
}

void Worker::Process()
{
    while (!pending_.empty()) {
        const ResultsJob& job = pending_.front().job;
        if (std::holds_alternative<OpenFile>(job)) {
            // Switched on: the file is made or checked at once, so that a
            // refusal is told then, not at the first minute's end.
            pending_.pop_front();
            // An OpenFile clears an earlier refusal, so a refused file is checked again.
            refused_ = false;
            // A failed open returns with the remaining jobs still pending; the timed wait in Run
            // retries them.
            if (!db_ && !Open()) return;
            continue;
        }
        // CloseFile closes the file here and is then popped by the marker branch below.
        if (std::holds_alternative<CloseFile>(job)) Close();
        if (IsMarker(job) || refused_) {
            pending_.pop_front();
            continue;
        }
        // After a refusal Open returns true with db_ still empty, so the loop goes on and the
        // refused_ branch discards the jobs.
        if (!db_ && !Open()) return;
        if (db_ && !WriteSegment()) return;
    }
}

bool Worker::Open()
{
    try {
        db_ = std::make_unique<Database>(OpenResultsFile(path_, checked_));
        checked_ = true;
        tables_ = std::make_unique<ResultsTables>(*db_);
        builtHour_ = -1;
        return true;
    } catch (const ResultsFileRefused& refusal) {
        Refuse(refusal.what());
        return true;
    } catch (const DatabaseError& error) {
        Fail(error);
        return false;
    }
}

// The jobs at the front up to the next of another kind, in one transaction:
// minutes under synchronous=NORMAL, outages under FULL so that a power cut
// never loses an outage's begin.
bool Worker::WriteSegment()
{
    const bool outages = IsOutage(pending_.front().job);
    std::size_t count = 0;
    while (count < pending_.size() && !IsMarker(pending_[count].job) && IsOutage(pending_[count].job) == outages) ++count;
    const auto began = std::chrono::steady_clock::now();
    try {
        db_->Exec(outages ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
        Transaction transaction(*db_);
        for (std::size_t i = 0; i < count; ++i) Write(pending_[i].job);
        transaction.Commit();
    } catch (const DatabaseError& error) {
        // Nothing is erased on failure, so the whole segment is written again on a later pass.
        Trouble(error);
        return false;
    }
    if (!outages) shared_.lastMinutesNs = (std::chrono::steady_clock::now() - began).count();
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    // A success ends the failing state, so the next failure is reported again.
    failing_ = false;
    return true;
}

void Worker::Write(const ResultsJob& job)
{
    if (const auto* minute = std::get_if<MinuteRow>(&job)) tables_->WriteMinute(*minute);
    if (const auto* begun = std::get_if<OutageBegun>(&job)) tables_->BeginOutage(*begun);
    if (const auto* ended = std::get_if<OutageEnded>(&job)) tables_->EndOutage(*ended);
}

void Worker::Maintain()
{
    // No hours are built and nothing is purged while the file is closed or writes are failing.
    if (!db_ || failing_) return;
    const std::int64_t nowMs = MsOf(clock_());
    try {
        // BuildHours runs once per clock hour and again after each reopen: nowMs 7,200,000 gives
        // hour 2, and the next build comes when it reaches 3.
        if (const std::int64_t hour = nowMs / 3'600'000; hour != builtHour_) {
            db_->Exec("PRAGMA synchronous = NORMAL");
            tables_->BuildHours(hour);
            builtHour_ = hour;
        }
        if (!lastPurgeMs_ || nowMs - *lastPurgeMs_ >= options_.purgeEvery.count()) {
            const auto ms = [](std::chrono::hours h) { return std::chrono::duration_cast<Ms>(h).count(); };
            const std::int64_t minuteMs = nowMs - ms(options_.keepMinutes);
            // Minutes use their own cutoff, hours and outages share keepHours; e.g. nowMs
            // 1,000,000,000 with keepMinutes 192 h (691,200,000 ms) gives 308,800,000 / 60,000 =
            // minute 5146.
            tables_->Purge(minuteMs / 60'000, (nowMs - ms(options_.keepHours)) / 3'600'000, nowMs - ms(options_.keepHours));
            lastPurgeMs_ = nowMs;
        }
    } catch (const DatabaseError& error) {
        Trouble(error);
    }
}

void Worker::Trouble(const DatabaseError& error)
{
    // Cached host ids may point at rows the rolled-back transaction removed, so the cache is
    // cleared before anything else.
    if (tables_) tables_->Forget();
    if (IsDamage(error))
        Refuse(DamagedFile(path_, error.what()).what());
    else
        Fail(error);
}

void Worker::Fail(const DatabaseError& error)
{
    // Closing makes the next attempt reopen the file; jobs queued longer than holdFor ago are
    // dropped, and only the first failure of a run is reported.
    Close();
    DropOld(MsOf(clock_()) - options_.holdFor.count(), "after an hour");
    if (std::exchange(failing_, true)) return;
    report_("Results cannot be written to " + path_ + ": " + error.what() +
            ". They are held for up to an hour and written once writing works again.");
}

void Worker::Refuse(const std::string& message)
{
    Close();
    refused_ = true;
    // A refusal is reported by itself, so a later write failure is reported again.
    failing_ = false;
    report_(message);
}

void Worker::Close()
{
    tables_.reset();
    db_.reset();
}

void Worker::DropOld(std::int64_t beforeMs, const char* why)
{
    std::size_t dropped = 0;
    // Markers are kept whatever their age; each dropped job adds one to the count.
    std::erase_if(pending_, [&](const Queued& queued) {
        const bool old = !IsMarker(queued.job) && queued.queuedMs < beforeMs;
        dropped += old;
        return old;
    });
    if (dropped)
        std::fprintf(stderr, "%s: %zu results that could not be written were dropped %s.\n", path_.c_str(), dropped, why);
}

}  // namespace

ResultsWriter::ResultsWriter(std::string path, Report report, Clock clock) : ResultsWriter(std::move(path), std::move(report), std::move(clock), Options{}) {}

ResultsWriter::ResultsWriter(std::string path, Report report, Clock clock, Options options)
    : shared_(std::make_shared<Shared>())
{
    // The clock is kept in Shared for Send's timestamps and also handed to the worker.
    shared_->clock = clock;
    // The thread holds its own shared_ptr to Shared, so Shared, which the worker references, stays
    // alive even if the thread is detached and outlives the writer.
    thread_ = std::thread([shared = shared_, worker = std::make_shared<Worker>(std::move(path), std::move(report), clock, options, *shared_)] {
        worker->Run();
    });
}

ResultsWriter::~ResultsWriter()
{
    if (!finished_) Finish();
}

void ResultsWriter::Send(std::vector<ResultsJob> jobs)
{
    std::lock_guard lock(shared_->mutex);
    // One timestamp for the whole batch, taken under the lock.
    const std::int64_t now = MsOf(shared_->clock());
    for (ResultsJob& job : jobs) shared_->queue.push_back({std::move(job), now});
    // Incremented once per call, even for an empty vector, so Drain still waits for a pass.
    ++shared_->sent;
    shared_->wake.notify_one();
}

void ResultsWriter::Drain()
{
    std::unique_lock lock(shared_->mutex);
    const std::uint64_t target = shared_->sent;
    // Also returns once the worker has finished, since no later pass will update written.
    shared_->done.wait(lock, [&] { return shared_->written >= target || shared_->finished; });
}

bool ResultsWriter::Finish(std::chrono::milliseconds wait)
{
    // A second call returns true without waiting.
    if (std::exchange(finished_, true)) return true;
    bool ended = false;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stop = true;
        shared_->wake.notify_one();
        ended = shared_->done.wait_for(lock, wait, [&] { return shared_->finished; });
    }
    // If the last pass did not end within wait, the thread is detached and goes on alone, keeping
    // Shared alive.
    if (ended)
        thread_.join();
    else
        thread_.detach();
    return ended;
}

std::chrono::nanoseconds ResultsWriter::LastMinutesTime() const { return std::chrono::nanoseconds(shared_->lastMinutesNs.load()); }

}  // namespace vigil
