// What the program knows about its own executable.
#pragma once

#include <string>

namespace winplat
{

// Full path of the running executable, UTF-16.
std::u16string ModulePath();
// The program's title: the internal file name of its version resource without the extension,
// as the program is known on Windows; without one, the executable's own file name without
// its extension.
std::u16string ModuleTitle();

} // namespace winplat
