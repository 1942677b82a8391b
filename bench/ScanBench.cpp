// A whole scan of a generated organisation (Run, then the teardown) against its floor.
//
//   scan_bench [mailboxes=100000]
//       The floor is the same directory enumerated by ldapsearch plus the sqlite3 tool reading
//       the top-folder row of every mailbox. The scan runs with one probe at a time and with
//       the default number in parallel: time, ratio to the floor, and the peak memory of each.
//
//   scan_bench --latency MS [mailboxes=20000] [--parallel 1,8,16,32] [--cap C]
//       Every call to the server costs MS milliseconds. For each number N of probes in
//       parallel the floor is (calls the scan made to the server x MS) / N, counted by the
//       stand-in in the same run; then the largest N against a server that allows C
//       connections, whose floor is the answered calls x MS / C.
#include "bench/ProcessMemory.h"
#include "bench/ScanFloor.h"
#include "platform/mapi/MapiFaults.h"
#include "scan/MailboxScanner.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/MessageBoxLog.h"
#include "tests/util/ProcessRunner.h"
#include "tests/util/TempDir.h"
#include "tools/orggen/OrgGenerator.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <vector>

using namespace qmtest;
using qmbench::Clock;
using qmbench::Run;
using qmbench::Seconds;
using winplat::mapi::MapiFaults;

namespace
{

const int DEFAULT_PARALLEL = 8; // what the dialog and the command line use unless told

struct ScanRun
{
    double seconds = 0;
    long peakKb = 0;
    long peakGrowthKb = 0;
    unsigned long long remoteCalls = 0;
    unsigned long long busyAnswers = 0;
    long peakOpenStores = 0;
    bool right = false;
};

ScanRun ScanOnce(int nParallel, const orggen::ExpectedLists& expected)
{
    MapiFaults::Clear(); // the counters start again
    malloc_trim(0);
    const long before = ProcStatusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again
    ScanRun r;
    auto s0 = Clock::now();
    {
        CMailboxScanner scanner;
        scanner.SetCredentials(_T("EXCH01"), _T("CORP\\Administrator"), _T("Secret1!"));
        scanner.m_nParallel = nParallel;
        scanner.Run();
        r.right = static_cast<size_t>(scanner.m_arrOst.GetSize()) == expected.ost.size() &&
                  static_cast<size_t>(scanner.m_arrNonOst.GetSize()) == expected.nonOst.size() &&
                  static_cast<size_t>(scanner.m_arrErrors.GetSize()) == expected.errors.size();
    }
    r.seconds = Seconds(s0);
    r.peakKb = ProcStatusKb("VmHWM:");
    r.peakGrowthKb = r.peakKb - before;
    r.remoteCalls = MapiFaults::RemoteCalls();
    r.busyAnswers = MapiFaults::BusyAnswers();
    r.peakOpenStores = MapiFaults::PeakOpenStores();
    return r;
}

std::vector<int> ParseList(const char* text)
{
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::atoi(item.c_str()));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("WINPLAT_QUIET", "1", 1);
    int latencyMs = 0, cap = 10;
    std::vector<int> parallel = {1, 8, 16, 32};
    unsigned long long mailboxes = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--latency") == 0 && i + 1 < argc)
            latencyMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--parallel") == 0 && i + 1 < argc)
            parallel = ParseList(argv[++i]);
        else if (std::strcmp(argv[i], "--cap") == 0 && i + 1 < argc)
            cap = std::atoi(argv[++i]);
        else
            mailboxes = std::strtoull(argv[i], nullptr, 10);
    }
    // In ascending order, so that N = 1, when asked for, gives the speed-ups of the others.
    std::sort(parallel.begin(), parallel.end());
    if (parallel.empty() || parallel.front() < 1 ||
        parallel.back() > CMailboxScanner::MAX_PARALLEL || cap < 1)
    {
        std::fprintf(stderr, "usage: scan_bench [--latency MS] [mailboxes] [--parallel N,N,...] "
                             "[--cap C], each N from 1 to 64\n");
        return 2;
    }
    orggen::OrgShape shape;
    shape.mailboxes = mailboxes > 0 ? mailboxes : latencyMs > 0 ? 20000 : 100000;

    TempDir dir("scan-bench");
    std::string ldif = dir.Path() + "/org.ldif", store = dir.Path() + "/org.sqlite";
    auto t0 = Clock::now();
    orggen::OrgGenerator generator(shape);
    if (std::string err = generator.Write(ldif, store, dir.Path() + "/expected.txt"); !err.empty())
    {
        std::fprintf(stderr, "orggen: %s\n", err.c_str());
        return 1;
    }
    std::ifstream in(ldif, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    SlapdServer server;
    if (!server.Start({text.str()}))
    {
        std::fprintf(stderr, "slapd: %s\n", server.LastError().c_str());
        return 1;
    }
    text.str({});
    std::printf("organisation of %llu mailboxes generated and loaded in %.1f s\n",
                static_cast<unsigned long long>(shape.mailboxes), Seconds(t0));
    ConfigFile cfg(ConfigFor(server, "[messaging]\nprofiles = " + dir.Path() +
                                         "/profiles.db\n[exchange EXCH01]\nstore = " + store +
                                         "\n"));
    MessageBoxLog boxes;
    const orggen::ExpectedLists& expected = generator.Expected();

    if (latencyMs > 0)
    {
        const std::string exchange = "[messaging]\nprofiles = " + dir.Path() +
                                     "/profiles.db\n[exchange EXCH01]\nstore = " + store +
                                     "\nlatency_ms = " + std::to_string(latencyMs) + "\n";
        cfg.Write(ConfigFor(server, exchange));
        std::printf("every call to the server costs %d ms\n", latencyMs);
        std::printf("%4s %10s %10s %7s %9s %12s %6s\n", "N", "time s", "floor s", "ratio",
                    "speed-up", "server calls", "lists");
        bool ok = true;
        double oneByOne = 0;
        for (int n : parallel)
        {
            const ScanRun r = ScanOnce(n, expected);
            const double floor = static_cast<double>(r.remoteCalls) * latencyMs / 1000.0 / n;
            if (n == 1)
                oneByOne = r.seconds;
            std::printf("%4d %10.2f %10.2f %7.2f %8.1fx %12llu %6s\n", n, r.seconds, floor,
                        r.seconds / floor, oneByOne > 0 ? oneByOne / r.seconds : 0.0, r.remoteCalls,
                        r.right ? "right" : "WRONG");
            std::fflush(stdout);
            ok = ok && r.right;
        }
        std::printf("targets: ratio <= 1.2 for every N; N = 8 at least 7x faster than N = 1\n");

        cfg.Write(ConfigFor(server, exchange + "max_connections = " + std::to_string(cap) + "\n"));
        const int n = *std::max_element(parallel.begin(), parallel.end());
        const ScanRun r = ScanOnce(n, expected);
        const double floor =
            static_cast<double>(r.remoteCalls - r.busyAnswers) * latencyMs / 1000.0 / cap;
        std::printf("max_connections = %d, N = %d: %.2f s, floor for %d %.2f s, ratio %.2f "
                    "(target <= 1.3); %llu busy answers, at most %ld stores open; lists %s\n",
                    cap, n, r.seconds, cap, floor, r.seconds / floor, r.busyAnswers,
                    r.peakOpenStores, r.right ? "right" : "WRONG");
        ok = ok && r.right && r.peakOpenStores <= cap;
        return ok && boxes.Boxes().empty() ? 0 : 1;
    }

    // The floor: the same entries from the directory, the same rows from the store.
    const double floor =
        qmbench::MeasureFloor(server, UserDn(server.Options(), "Administrator"), store);
    if (floor < 0)
        return 1;

    // Each twice, in turns, the better of two: neither gains from caches the other warmed.
    ScanRun one, many;
    for (int round = 0; round < 2; ++round)
    {
        const ScanRun a = ScanOnce(1, expected);
        const ScanRun b = ScanOnce(DEFAULT_PARALLEL, expected);
        if (round == 0 || a.seconds < one.seconds)
            one = a;
        if (round == 0 || b.seconds < many.seconds)
            many = b;
    }
    std::printf("lists: %s\n", one.right && many.right ? "as expected" : "NOT AS EXPECTED");
    std::printf("floor (ldapsearch + sqlite3): %.2f s\n", floor);
    std::printf("scan, N = 1 (Run + teardown): %.2f s, ratio to the floor %.2f, peak memory "
                "%.1f MB (+%.1f MB during the scan)\n",
                one.seconds, one.seconds / floor, one.peakKb / 1024.0, one.peakGrowthKb / 1024.0);
    std::printf("scan, N = %d:                  %.2f s, ratio to the floor %.2f (target <= 1.2), "
                "peak memory %.1f MB (+%.1f MB during the scan)\n",
                DEFAULT_PARALLEL, many.seconds, many.seconds / floor, many.peakKb / 1024.0,
                many.peakGrowthKb / 1024.0);
    std::printf("N = %d against N = 1: time %.2f (target <= 1.05), peak memory %.2f "
                "(target <= 1.10)\n",
                DEFAULT_PARALLEL, many.seconds / one.seconds,
                static_cast<double>(many.peakKb) / static_cast<double>(one.peakKb));
    return one.right && many.right && boxes.Boxes().empty() ? 0 : 1;
}
