/*
 * Wraps an image list handle, m_hImageList, the same way as the GDI wrappers: Attach, Detach,
 * creation and DeleteImageList all go through that one field.
 */
#include "platform/afx/CImageList.h"

#include "platform/afx/TemporaryMap.h"

#include <utility>

CImageList* CImageList::FromHandle(HIMAGELIST h)
{
    return TemporaryFor<CImageList>(h);
}

BOOL CImageList::Attach(HIMAGELIST h)
{
    return AttachHandle(m_hImageList, h);
}

HIMAGELIST CImageList::Detach()
{
    return std::exchange(m_hImageList, nullptr);
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(nBitmapID))
        return FALSE;
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    // Images are cx wide and as tall as the bitmap, and the initial count is how many fit across:
    // a 160-pixel strip with cx 16 reserves 10, and a cx of zero or less reserves none instead of
    // dividing by zero.
    if (!Create(cx, bm.bmHeight, ILC_COLOR24 | ILC_MASK, cx > 0 ? bm.bmWidth / cx : 0, nGrow))
        return FALSE;
    return Add(&bitmap, crMask) >= 0;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return pbmImage != nullptr ? ::ImageList_AddMasked(m_hImageList, *pbmImage, crMask) : -1;
}

int CImageList::GetImageCount() const
{
    return ::ImageList_GetImageCount(m_hImageList);
}

BOOL CImageList::DeleteImageList()
{
    HIMAGELIST h = Detach();
    return h != nullptr ? ::ImageList_Destroy(h) : FALSE;
}
