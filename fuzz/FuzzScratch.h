// A private folder for the targets that read files: made once per process, removed at its end.
#pragma once

#include <string>
#include <string_view>

namespace qmfuzz
{

class FuzzScratch
{
public:
    // The folder, without a final slash.
    static const std::string& Dir();
    // Replaces the file under the folder (making its folders) with these bytes and mode;
    // returns its path.
    static std::string Write(const std::string& name, std::string_view bytes, int mode = 0600);
};

} // namespace qmfuzz
