/*
 * Holds the process-wide state behind the messaging layer's test hooks in one Hooks object: the
 * armed faults, actions and delays, the call log, and atomic counters of live objects, allocations
 * and server answers. Setters take the mutex, change a list and recompute the active flag. Hit,
 * which the layer calls at the start of each operation, reads that flag without the lock and
 * matches the operation against each list only when the flag is set. Counters are bumped with
 * relaxed atomics from any thread and read back by tests. Clear resets the lists and the server
 * counters, but not the live counts.
 */
#include "platform/mapi/MapiFaults.h"

#include "platform/base/SafePoint.h"
#include "platform/mapi/RegistryHooks.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace winplat::mapi
{

namespace
{

struct ArmedFault
{
    std::string operation;
    Fault fault;
    unsigned calls = 0; // calls of the operation seen since the fault was set
};

struct ArmedAction
{
    std::string operation;
    std::function<void()> action;
    // The action runs on exactly this matching call, counted from 1, and never again afterwards;
    // with 0 it never runs, because calls is already 1 at the first check.
    unsigned nth = 1;
    unsigned calls = 0;
};

// Folder is the last enumerator, so this is the number of kinds: seven, with one live counter
// each.
constexpr size_t kKinds = static_cast<size_t>(MapiObject::Folder) + 1;

// The hooks are process-wide by nature: they watch every object of the layer.
struct Hooks
{
    std::mutex mutex;
    std::vector<ArmedFault> faults;
    std::vector<ArmedAction> actions;
    std::vector<std::pair<std::string, std::chrono::microseconds>> delays;
    std::vector<CallRecord> calls;
    // Checked without the lock so that a layer nobody watches pays almost nothing.
    std::atomic<bool> active{false};
    bool recording = false;
    std::array<std::atomic<long>, kKinds> live{};
    std::atomic<long> allocations{0};
    std::atomic<unsigned long long> remoteCalls{0};
    std::atomic<unsigned long long> busyAnswers{0};
    std::atomic<long> peakOpenStores{0};
};

Hooks& TheHooks()
{
    // A function-local static, so it is built on first use, even when a hook is set before any
    // other code of the layer has run.
    static Hooks hooks;
    return hooks;
}

std::string_view MethodOf(std::string_view operation)
{
    // The last "::" splits the name: "IMAPITable::QueryRows" gives "QueryRows". A name without
    // "::" is returned whole.
    size_t p = operation.rfind("::");
    return p == std::string_view::npos ? operation : operation.substr(p + 2);
}

bool Names(std::string_view pattern, std::string_view operation)
{
    // A pattern with "::" matches only its exact operation. A bare pattern also matches any
    // interface's method of that name: "QueryRows" matches "IMAPITable::QueryRows", while
    // "MAPILogonEx" matches only itself.
    return pattern == operation ||
           (pattern.find("::") == std::string_view::npos && pattern == MethodOf(operation));
}

void UpdateActive(Hooks& h)
{
    // Must be recomputed after each change under the lock, because Hit trusts this flag without
    // locking and skips every list when it is false.
    h.active.store(h.recording || !h.faults.empty() || !h.actions.empty() || !h.delays.empty(),
                   std::memory_order_relaxed);
}

} // namespace

void MapiFaults::Inject(std::string_view operation, Fault fault)
{
    InstallRegistryHooks(); // a fault may be set before anything else of the layer ran
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.faults.push_back(ArmedFault{std::string(operation), fault, 0});
    UpdateActive(h);
}

void MapiFaults::OnCall(std::string_view operation, std::function<void()> action, unsigned nth)
{
    InstallRegistryHooks();
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.actions.push_back(ArmedAction{std::string(operation), std::move(action), nth, 0});
    UpdateActive(h);
}

void MapiFaults::Slow(std::string_view operation, std::chrono::microseconds delay)
{
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.delays.emplace_back(std::string(operation), delay);
    UpdateActive(h);
}

void MapiFaults::Clear()
{
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.faults.clear();
    h.actions.clear();
    h.delays.clear();
    h.calls.clear();
    h.recording = false;
    UpdateActive(h);
    // Only the server counters restart from zero; live object and allocation counts stay as they
    // are, since they follow objects that may still be alive.
    h.remoteCalls.store(0);
    h.busyAnswers.store(0);
    h.peakOpenStores.store(0);
}

void MapiFaults::Record(bool on)
{
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.recording = on;
    UpdateActive(h);
}

std::vector<CallRecord> MapiFaults::Calls()
{
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // logging.
    return h.calls;
}

unsigned MapiFaults::CallCount(std::string_view operation)
{
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    unsigned n = 0;
    // Counts only recorded calls, so the result is 0 unless Record(true) was on while they ran.
    // Matching follows Names, so a bare method name sums every interface.
    for (const CallRecord& c : h.calls)
    {
        if (Names(operation, c.operation))
            ++n;
    }
    return n;
}

long MapiFaults::LiveObjects()
{
    long n = 0;
    // Each kind is loaded separately, so while other threads create or destroy objects the sum is
    // not one snapshot.
    for (const auto& k : TheHooks().live)
        n += k.load();
    return n;
}

long MapiFaults::LiveObjects(MapiObject kind)
{
    return TheHooks().live[static_cast<size_t>(kind)].load();
}

long MapiFaults::LiveAllocations()
{
    return TheHooks().allocations.load();
}

unsigned long long MapiFaults::RemoteCalls()
{
    return TheHooks().remoteCalls.load();
}

unsigned long long MapiFaults::BusyAnswers()
{
    return TheHooks().busyAnswers.load();
}

long MapiFaults::PeakOpenStores()
{
    return TheHooks().peakOpenStores.load();
}

bool MapiFaults::Hit(const char* operation, ULONG flags, HRESULT* result, std::string_view detail)
{
    // Every messaging call starts here, before it takes any lock.
    SafePoint();
    Hooks& h = TheHooks();
    if (!h.active.load(std::memory_order_relaxed))
        return false;
    std::vector<std::function<void()>> due;
    bool hit = false;
    std::chrono::microseconds delay{0};
    {
        std::lock_guard lock(h.mutex);
        // Delays of every matching entry add up: "QueryRows" at 100µs plus "IMAPITable::QueryRows"
        // at 100µs make a 200µs wait.
        for (const auto& [name, d] : h.delays)
            if (Names(name, operation))
                delay += d;
        if (h.recording)
            h.calls.push_back(CallRecord{operation, flags, std::string(detail)});
        for (ArmedAction& a : h.actions)
        {
            // An action's count rises only on calls it matches, so nth counts calls of that
            // operation alone.
            if (Names(a.operation, operation) && ++a.calls == a.nth)
                due.push_back(a.action);
        }
        for (ArmedFault& f : h.faults)
        {
            if (!Names(f.operation, operation))
                continue;
            // Every matching fault counts this call, even when an earlier fault already hit it, so
            // each keeps its own count. With nth 3 and count 2, calls 3 and 4 are hit; with count
            // 0, every call from 3 on. The first matching fault in arming order gives the result.
            unsigned n = ++f.calls;
            bool inRange =
                n >= f.fault.nth && (f.fault.count == 0 || n < f.fault.nth + f.fault.count);
            if (inRange && !hit)
            {
                hit = true;
                *result = f.fault.result;
            }
        }
    }
    // Outside the lock: an action may well call into the layer.
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    // The actions run from copies taken under the lock, so an action that calls Clear or OnCall
    // does not disturb this loop.
    for (auto& action : due)
        action();
    return hit;
}

void MapiFaults::ObjectCreated(MapiObject kind) noexcept
{
    TheHooks().live[static_cast<size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
}

void MapiFaults::ObjectDestroyed(MapiObject kind) noexcept
{
    TheHooks().live[static_cast<size_t>(kind)].fetch_sub(1, std::memory_order_relaxed);
}

void MapiFaults::AllocationCountChanged(long delta) noexcept
{
    TheHooks().allocations.fetch_add(delta, std::memory_order_relaxed);
}

void MapiFaults::RemoteCallAnswered(bool busy) noexcept
{
    // Every answer is counted; busy ones are counted again in busyAnswers.
    TheHooks().remoteCalls.fetch_add(1, std::memory_order_relaxed);
    if (busy)
        BusyAnswered();
}

void MapiFaults::BusyAnswered() noexcept
{
    TheHooks().busyAnswers.fetch_add(1, std::memory_order_relaxed);
}

void MapiFaults::StoresHeldOpen(long count) noexcept
{
    std::atomic<long>& peak = TheHooks().peakOpenStores;
    long seen = peak.load(std::memory_order_relaxed);
    // Raises the peak only. On a failed exchange, seen is reloaded and the loop ends once count is
    // no longer larger. With peak 3 and counts 5 and 4 stored at the same time, the peak ends at
    // 5.
    while (count > seen && !peak.compare_exchange_weak(seen, count, std::memory_order_relaxed))
    {
    }
}

} // namespace winplat::mapi
