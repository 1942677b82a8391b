#include "platform/win/Module.h"

#include "platform/base/CString.h"
#include "platform/win/Resources.h"

#include <filesystem>
#include <system_error>

namespace winplat
{

std::u16string ModulePath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::u16string() : FromUtf8(exe.string());
}

std::u16string ModuleTitle()
{
    if (const ResourceTable* table = Resources())
    {
        for (const auto& [key, value] : table->version.strings)
        {
            if (key != u"InternalName" || value.empty())
                continue;
            const size_t dot = value.rfind(u'.');
            return std::u16string(
                dot == std::u16string_view::npos || dot == 0 ? value : value.substr(0, dot));
        }
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::u16string() : FromUtf8(exe.stem().string());
}

} // namespace winplat
