// quillmere --report on a generated organisation, as a scheduler runs it (its own process,
// HOME and PATH only), against its floor in the same run: the same directory enumerated by
// ldapsearch plus the sqlite3 tool reading the top-folder row of every mailbox. Prints both
// times, their ratio and the peak memory of the quillmere process.
//
//   report_cli_bench [mailboxes=100000]
#include "bench/ScanFloor.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/ProcessRunner.h"
#include "tests/util/TempDir.h"
#include "tools/orggen/OrgGenerator.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qmtest;
using qmbench::Clock;
using qmbench::Run;
using qmbench::Seconds;

namespace
{

// When each line of the run's standard error arrived, in seconds from the start.
struct TimedLine
{
    double seconds;
    std::string text;
};

// Runs the program with exactly this environment; its exit status, its peak resident size in
// kB and its standard error line by line with the time each line came.
int RunMeasured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                long* peakKb, std::vector<TimedLine>* lines = nullptr)
{
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> args = qmtest::ExecPointers(argv);
    std::vector<char*> envp = qmtest::ExecPointers(env);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(errPipe[1], 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    const auto start = Clock::now();
    std::string pending;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) != 0;)
    {
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;)
        {
            if (lines != nullptr)
                lines->push_back({Seconds(start), pending.substr(0, end)});
            pending.erase(0, end + 1);
        }
    }
    ::close(errPipe[0]);
    int status = 0;
    rusage usage = {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return -1;
    *peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes the program keeps for the directory names it probes, as UTF-16: one unit for each
// UTF-8 sequence, two for one that leaves the basic plane. An error line's reason is not the
// name's.
size_t DnBytes(const orggen::ExpectedLists& expected)
{
    size_t units = 0;
    auto count = [&units](std::string_view dn)
    {
        for (const char c : dn)
        {
            const auto b = static_cast<unsigned char>(c);
            units += (b & 0xC0) != 0x80 ? 1 : 0;
            units += b >= 0xF0 ? 1 : 0;
        }
    };
    for (const auto* list : {&expected.ost, &expected.nonOst})
        for (const std::string& dn : *list)
            count(dn);
    for (const std::string& line : expected.errors)
        count(std::string_view(line).substr(0, line.rfind("  -")));
    return units * 2;
}

size_t DataLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines >= 3 ? lines - 3 : 0; // two header lines and the heading
}

} // namespace

int main(int argc, char** argv)
{
    orggen::OrgShape shape;
    shape.mailboxes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;

    TempDir dir("report-cli-bench");
    const std::string ldif = dir.Path() + "/org.ldif", store = dir.Path() + "/org.sqlite";
    auto t0 = Clock::now();
    orggen::OrgGenerator generator(shape);
    if (std::string err = generator.Write(ldif, store, dir.Path() + "/expected.txt"); !err.empty())
    {
        std::fprintf(stderr, "orggen: %s\n", err.c_str());
        return 1;
    }
    SlapdServer server;
    if (!server.Start({ReadWholeFile(ldif)}))
    {
        std::fprintf(stderr, "slapd: %s\n", server.LastError().c_str());
        return 1;
    }
    std::printf("organisation of %llu mailboxes generated and loaded in %.1f s\n",
                static_cast<unsigned long long>(shape.mailboxes), Seconds(t0));

    // The job's HOME: the platform configuration and the profiles in their default places.
    const std::string home = dir.Path() + "/home", reports = dir.Path() + "/reports";
    if (std::system(("mkdir -p '" + home + "/.config/winplat' '" + reports + "'").c_str()) != 0)
        return 1;
    std::ofstream(home + "/.config/winplat/config.ini")
        << "[machine]\nnetbios_domain = CORP\ndns_domain = corp.example.test\n"
           "domain_controllers = DC01\ndns_server = 127.0.0.1:1\n"
        << ConfigFor(server, "[exchange EXCH01]\nstore = " + store + "\n");
    const std::vector<std::string> report = {
        QM_QUILLMERE, "--report", reports, "--server", "EXCH01", "--user", "CORP\\Administrator"};
    const std::vector<std::string> cronEnv = {"HOME=" + home, "PATH=/usr/bin:/bin",
                                              "QUILLMERE_PASSWORD=Secret1!"};

    // quillmere once to warm its caches, then the floor (warmed and timed), then quillmere timed.
    long peakKb = 0;
    if (RunMeasured(report, cronEnv, &peakKb) != 0)
    {
        std::fprintf(stderr, "quillmere --report failed\n");
        return 1;
    }
    const double floor =
        qmbench::MeasureFloor(server, UserDn(server.Options(), "Administrator"), store);
    if (floor < 0)
        return 1;

    auto r0 = Clock::now();
    std::vector<TimedLine> lines;
    const int status = RunMeasured(report, cronEnv, &peakKb, &lines);
    const double run = Seconds(r0);

    const auto& expected = generator.Expected();
    const bool right = status == 0 && DataLines(reports + "/ost.csv") == expected.ost.size() &&
                       DataLines(reports + "/non-ost.csv") == expected.nonOst.size() &&
                       DataLines(reports + "/errors.csv") == expected.errors.size();
    std::printf("reports: %zu OST, %zu non-OST, %zu errors (%s)\n", expected.ost.size(),
                expected.nonOst.size(), expected.errors.size(),
                right ? "as expected" : "NOT AS EXPECTED");
    std::printf("floor (ldapsearch + sqlite3):  %.2f s\n", floor);
    std::printf("quillmere --report:            %.2f s\n", run);
    std::printf("ratio report/floor:            %.2f (target <= 1.2)\n", run / floor);
    std::printf("peak memory of quillmere:      %.1f MB (target < 200)\n", peakKb / 1024.0);
    const size_t dnBytes = DnBytes(expected);
    std::printf("DN bytes kept:                 %.1f MB\n", static_cast<double>(dnBytes) / 1048576);
    std::printf("peak memory / DN bytes:        %.2f (target <= 2.3)\n",
                peakKb * 1024.0 / static_cast<double>(dnBytes));
    std::printf(
        "its standard error (a line at every tenth of the probes), with the time of each:\n");
    for (const TimedLine& l : lines)
        std::printf("  %6.2f s  %s\n", l.seconds, l.text.c_str());
    return right ? 0 : 1;
}
