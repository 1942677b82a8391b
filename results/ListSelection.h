// The selected items of a result list.
#pragma once

#include "platform/afx/Afx.h"

// Fills arrIndices (empty at the call) with the indices of the selected items, ascending.
void GetSelectedIndices(CListCtrl& list, CArray<int, int>& arrIndices);

// Deletes every selected item; the others keep their order. No confirmation.
void RemoveSelectedItems(CListCtrl& list);

// Selects every item of the list (Ctrl+A); the focus item stays where it is.
void SelectAllItems(CListCtrl& list);
