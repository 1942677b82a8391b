/*
 * Keeps image lists in their own handle table and fills them by cutting a bitmap into cells of the
 * list's width. Adding converts the bitmap to ARGB32 and clears to transparent whatever a mask
 * bitmap or a key colour marks. It then slices the image and returns the index of the first new
 * picture, or -1.
 */
#include "platform/win/ImageList.h"

#include "platform/win/Gdi.h"
#include "platform/win/Handles.h"

namespace winplat
{

namespace
{

HandleTable<ImageListObject>& Table()
{
    static auto* table = new HandleTable<ImageListObject>(0x600000);
    return *table;
}

// A strip 50 wide with cx 16 gives three images at x 0, 16 and 32, and the last 2 columns are
// dropped. A strip narrower than one cell adds nothing and gives -1.
int AddImages(ImageListObject& list, QImage strip)
{
    if (strip.isNull() || list.cx <= 0)
        return -1;
    const int first = static_cast<int>(list.images.size());
    for (int x = 0; x + list.cx <= strip.width(); x += list.cx)
        list.images.push_back(QPixmap::fromImage(strip.copy(x, 0, list.cx, list.cy)));
    return static_cast<int>(list.images.size()) > first ? first : -1;
}

// White in the mask is transparent.
void ApplyMask(QImage& image, const QImage& mask)
{
    // Walks only the area both images cover. Mask pixels lighter than mid-grey clear the picture
    // pixel to fully transparent.
    for (int y = 0; y < image.height() && y < mask.height(); ++y)
        for (int x = 0; x < image.width() && x < mask.width(); ++x)
            if (qGray(mask.pixel(x, y)) > 127)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
}

// Pixels of the key colour are transparent.
void ClearColour(QImage& image, COLORREF key)
{
    const QRgb rgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < image.height(); ++y)
    {
        // Reading rows as QRgb relies on the ARGB32 conversion in AddBitmapImages. Only the colour
        // bits are compared, so a pixel's alpha never stops a match.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == (rgb & 0x00FFFFFFu))
                line[x] = qRgba(0, 0, 0, 0);
    }
}

// Adds a bitmap's pictures to a list once makeTransparent has cleared what the list masks out.
template <class F> int AddBitmapImages(HIMAGELIST himl, HBITMAP hbmImage, F&& makeTransparent)
{
    auto list = Table().Find(himl);
    auto bitmap = BitmapObjectOf(hbmImage);
    if (!list || !bitmap)
        return -1;
    QImage image = bitmap->image.convertToFormat(QImage::Format_ARGB32);
    makeTransparent(*list, image);
    return AddImages(*list, image);
}

} // namespace

std::shared_ptr<ImageListObject> ImageListOf(HIMAGELIST h)
{
    return Table().Find(h);
}

} // namespace winplat

using namespace winplat;

// The fourth argument is ignored, while cGrow is only stored.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int cGrow)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto list = std::make_shared<ImageListObject>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = cGrow;
    return Table().Add<HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    return Table().Remove(himl) ? TRUE : FALSE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    return AddBitmapImages(himl, hbmImage,
                           [hbmMask](const ImageListObject& list, QImage& image)
                           {
                               // The mask applies only when the list was created with ILC_MASK and
                               // hbmMask names a bitmap; otherwise the pictures are added as they
                               // are.
                               if (auto mask = BitmapObjectOf(hbmMask);
                                   mask && (list.flags & ILC_MASK))
                                   ApplyMask(image, mask->image);
                           });
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    return AddBitmapImages(himl, hbmImage,
                           [crMask](const ImageListObject&, QImage& image)
                           { ClearColour(image, crMask); });
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    auto list = ImageListOf(himl);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    auto list = ImageListOf(himl);
    // Fails without writing anything when either pointer is null or the handle finds no list.
    if (!list || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}
