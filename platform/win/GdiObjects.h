// What the files of the drawing-object families share: the table behind every font, brush and
// bitmap handle, and the makers of objects that more than one family hands out.
#pragma once

#include "platform/win/Gdi.h"
#include "platform/win/Handles.h"

#include <memory>

namespace winplat
{

HandleTable<GdiObject>& GdiTable();

// A font object whose LOGFONT describes the font.
std::shared_ptr<FontObject> MakeFontObject(const QFont& font);
// A solid brush of one colour.
std::shared_ptr<BrushObject> MakeSolidBrush(COLORREF color);

} // namespace winplat
