// Captures what the process writes to stderr for the lifetime of the object.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace qmtest
{

class StderrCapture final
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = ::dup(2);
        if (m_file && m_saved >= 0)
            ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        if (m_saved >= 0)
        {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
        if (m_file)
            std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far.
    std::string Text()
    {
        std::fflush(stderr);
        std::string out;
        if (!m_file)
            return out;
        std::rewind(m_file);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, m_file)) > 0;)
            out.append(buf, n);
        std::fseek(m_file, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

} // namespace qmtest
