// Bitmaps: pictures from the program's resources.
#include "platform/win/GdiObjects.h"

#include "platform/win/Resources.h"

namespace winplat
{

HBITMAP AddBitmap(QImage image, WORD bitsPerPixel)
{
    auto b = std::make_shared<BitmapObject>();
    b->image = std::move(image);
    b->bitsPerPixel = bitsPerPixel;
    return GdiTable().Add<HBITMAP>(b);
}

} // namespace winplat

using namespace winplat;

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR lpBitmapName)
{
    if (!IS_INTRESOURCE(lpBitmapName))
        return nullptr;
    const BitmapResource* res =
        FindBitmap(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpBitmapName)));
    if (res == nullptr)
        return nullptr;
    QImage image = QImage::fromData(res->image.data, static_cast<int>(res->image.size));
    if (image.isNull())
        return nullptr;
    return AddBitmap(image.convertToFormat(QImage::Format_RGB32), res->image.bitsPerPixel);
}
