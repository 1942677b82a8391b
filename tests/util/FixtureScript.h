#pragma once

#include <string>
#include <vector>

namespace qmtest
{

// Runs one verb of a fixture script (tools/slapd/slapd-instance, tools/kdc/kdc-instance) with
// input on its standard input. Empty when it succeeded, else "<script name> <verb>: " and what
// went wrong, its output included.
[[nodiscard]] std::string RunFixtureScript(const std::string& script,
                                           const std::vector<std::string>& args,
                                           const std::string& input, int timeoutMs);

// The number a fixture wrote into a file of its instance folder (a port, a pid); 0 when
// there is none.
[[nodiscard]] int ReadNumberFile(const std::string& path);

// text without the line ends and spaces it ends with.
[[nodiscard]] std::string TrimmedEnd(std::string text);

} // namespace qmtest
