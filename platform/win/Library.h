// Modules loaded at run time (LoadLibrary): resource bundles in the layer's own format, a Qt
// binary resource file whose entries are named by resource kind and id ("cursor/106").
#pragma once

#include "platform/win/WinUser.h"

#include <string>

namespace winplat
{

// The cursor resource `id` of a loaded module: shared, valid until the module is freed; null
// when the module has no such cursor.
HCURSOR LoadModuleCursor(HMODULE module, WORD id);

// The layer's Windows directory: WINPLAT_WINDIR, else the one made with the layer's build.
std::u16string WindowsDirectory();

// A path as Windows code writes it ("dir\file") as the file system wants it.
std::string NativePath(std::u16string_view path);

} // namespace winplat
