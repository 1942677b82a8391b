#include "tests/util/FixtureScript.h"

#include "tests/util/ProcessRunner.h"

#include <chrono>
#include <fstream>

namespace qmtest
{

std::string RunFixtureScript(const std::string& script, const std::vector<std::string>& args,
                             const std::string& input, int timeoutMs)
{
    std::vector<std::string> argv{script};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.input = input;
    options.timeout = std::chrono::milliseconds(timeoutMs);
    ProcessResult result = RunProcess(argv, options);
    if (result.Succeeded())
        return {};
    const std::string name = script.substr(script.rfind('/') + 1);
    return name + " " + (args.empty() ? std::string() : args.front()) + ": " +
           TrimmedEnd(result.Describe());
}

int ReadNumberFile(const std::string& path)
{
    std::ifstream in(path);
    int value = 0;
    if (!(in >> value))
        return 0;
    return value;
}

std::string TrimmedEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace qmtest
