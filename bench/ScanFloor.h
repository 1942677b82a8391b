// What a whole scan is measured against: the same directory entries read by ldapsearch and the
// same top-folder rows read by the sqlite3 tool, each a process of its own.
#pragma once

#include "tests/util/SlapdServer.h"

#include <chrono>
#include <string>
#include <vector>

namespace qmbench
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since);

// Runs a program to its end; a failure is printed with its output.
bool Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// The scan's directory search, paged as the scanner pages it, bound as the administrator.
std::vector<std::string> LdapsearchMailboxes(const std::string& uri, const std::string& bindDn,
                                             const std::string& suffix);

// The row of every mailbox that the probe looks at.
std::vector<std::string> SqliteTopFolders(const std::string& store);

// Both once to warm the caches; then both again, timed. A negative result: one of them failed.
double MeasureFloor(const qmtest::SlapdServer& server, const std::string& bindDn,
                    const std::string& store);

} // namespace qmbench
