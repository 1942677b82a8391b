#pragma once

#include <string>
#include <sys/types.h>

namespace qmtest
{

// Another program (a shell) that holds a file open until the holder goes away.
class FileHolder final
{
public:
    enum class Mode
    {
        ReadWrite, // opened for reading and writing, no lock
        ReadOnly,  // opened for reading, no lock
        Flock,     // opened and locked with flock(1)
    };
    FileHolder(const std::string& path, Mode mode);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // True once the other program has the file open (and locked).
    [[nodiscard]] bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    bool m_holding = false;
};

} // namespace qmtest
