#include "platform/afx/CTime.h"

#include <vector>

CTime CTime::GetCurrentTime() noexcept
{
    return CTime(std::time(nullptr));
}

CString CTime::Format(LPCTSTR pszFormat) const
{
    std::tm local{};
    if (pszFormat == nullptr || localtime_r(&m_time, &local) == nullptr)
        return CString();
    const std::string format = winplat::ToUtf8(pszFormat);
    if (format.empty())
        return CString();
    // strftime gives 0 both for "too small" and for an empty result: grow a few times only.
    for (size_t size = 128; size <= 128 * 1024; size *= 8)
    {
        std::vector<char> out(size);
        const size_t n = std::strftime(out.data(), out.size(), format.c_str(), &local);
        if (n > 0)
            return CString(winplat::FromUtf8(std::string_view(out.data(), n)));
    }
    return CString();
}
