#include "results/ListSelection.h"

void GetSelectedIndices(CListCtrl& list, CArray<int, int>& arrIndices)
{
    int nItem = list.GetNextItem(-1, LVNI_SELECTED);
    while (nItem != -1)
    {
        // Its sorted place, after any equal value: looking from the back finds it at once,
        // since the list hands the items out in ascending order.
        INT_PTR nPos = arrIndices.GetSize();
        while (nPos > 0 && arrIndices[nPos - 1] > nItem)
            --nPos;
        arrIndices.InsertAt(nPos, nItem);
        nItem = list.GetNextItem(nItem, LVNI_SELECTED);
    }
}

void RemoveSelectedItems(CListCtrl& list)
{
    int nItem = list.GetNextItem(-1, LVNI_SELECTED);
    while (nItem != -1)
    {
        list.DeleteItem(nItem);
        nItem = list.GetNextItem(-1, LVNI_SELECTED);
    }
}

void SelectAllItems(CListCtrl& list)
{
    // Item -1 stands for all of them: one message however long the list.
    list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}
