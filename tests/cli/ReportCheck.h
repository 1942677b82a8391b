// The three reports of a run, compared in full with the lists the organisation generator says a
// correct scan gives.
#pragma once

#include "tools/orggen/OrgGenerator.h"

#include <string>
#include <vector>

namespace clitest
{

extern const char* const kReportNames[3]; // ost.csv, non-ost.csv, errors.csv

// The names in the folder, sorted, without "." and "..".
std::vector<std::string> FilesIn(const std::string& path);

// Expects the folder to hold exactly the three reports, each with its heading, a creation date
// and the items of its list, one byte per character.
void ExpectReports(const std::string& dir, const orggen::ExpectedLists& expected);

} // namespace clitest
