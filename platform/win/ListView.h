// The list view in report view: columns through its header control, items with an image,
// several selected at once.
#pragma once

#include "platform/win/Controls.h"

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QPointer>

#include <string>
#include <vector>

class QTimer;
class QTreeView;

namespace winplat
{

class ListModel;

class ListViewWindow final : public Window
{
public:
    explicit ListViewWindow(const CreateParams& p);
    ~ListViewWindow() override;
    LRESULT DefProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Created() override;
    QRect ClientRectInWidget() const override;

    struct Column
    {
        std::u16string text;
        int fmt = LVCFMT_LEFT;
        int width = 0;
        int subItem = 0;
    };
    struct Item
    {
        std::vector<std::u16string> texts; // by column position
        int image = -1;
        LPARAM param = 0;
        UINT state = 0;
    };

    const std::vector<Column>& Columns() const noexcept { return m_columns; }
    const std::vector<Item>& Items() const
    {
        CloseGap();
        return m_items;
    }
    HIMAGELIST SmallImages() const noexcept { return m_smallImages; }
    QTreeView* View() const;
    HWND Header() const noexcept { return m_header; }
    // The user changed the selection in the view.
    void ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // The user moved the view's current item: it is the focus item (LVIS_FOCUSED).
    void ViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    int HitTest(QPoint client, UINT* flags) const;

    // The view learns of changes in batches, at most every few milliseconds, so that filling a
    // visible list one item per request stays linear; queries that need the view's layout
    // bring it up to date first.
    void Changed();
    void Flush();

private:
    // The list view messages, one handler each.
    LRESULT OnSetItemText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetItem(LVITEMW* item) const;
    LRESULT OnDeleteItem(int index);
    LRESULT OnDeleteAllItems();
    LRESULT OnSetItemState(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetItemState(int index, UINT mask) const;
    LRESULT OnGetSelectedCount() const;
    LRESULT OnInsertColumn(int position, const LVCOLUMNW* col);
    LRESULT OnDeleteColumn(int index);
    LRESULT OnGetColumn(int index, LVCOLUMNW* col) const;
    LRESULT OnGetColumnWidth(int index) const;
    LRESULT OnSetColumnWidth(int index, LPARAM lParam);
    LRESULT OnSetImageList(WPARAM which, LPARAM lParam);
    LRESULT OnSetExtendedStyle(WPARAM wParam, LPARAM lParam);
    LRESULT OnHitTest(LVHITTESTINFO* info);
    LRESULT OnGetItemRect(int index, RECT* rc);
    LRESULT OnEnsureVisible(int index);
    // A button released over the list: the view's handling, then code to the parent.
    LRESULT OnButtonUp(UINT code, UINT msg, WPARAM wParam, LPARAM lParam);
    // A key pressed in the list: LVN_KEYDOWN to the parent, then the view's handling.
    LRESULT OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam);
    bool IsItem(int index) const noexcept;
    bool IsColumn(int index) const noexcept;
    HIMAGELIST& ImageListSlot(WPARAM which) noexcept;

    void Publish();
    int InsertItem(const LVITEMW& item);
    bool SetItem(const LVITEMW& item);
    int GetItemText(int index, LVITEMW& item) const;
    void SetState(int index, UINT state, UINT mask);
    void SyncSelectionToView(int index);
    int NextItem(int start, UINT flags) const;
    int Count() const noexcept { return static_cast<int>(m_items.size() - m_gapLen); }
    Item& At(int index) const noexcept;
    // Deleting leaves a gap in m_items where the deleted items were, moved along with the next
    // deletion, so that deleting many items, from the top down, moves each survivor once. Every
    // other use of m_items closes the gap first.
    void EraseAt(int index);
    void CloseGap() const;

    std::vector<Column> m_columns;
    mutable std::vector<Item> m_items;
    mutable size_t m_gapStart = 0;
    mutable size_t m_gapLen = 0;
    // No item above this one is selected: the search for the first selected item starts here.
    mutable int m_firstSelected = 0;
    HIMAGELIST m_smallImages = nullptr;
    HIMAGELIST m_normalImages = nullptr;
    DWORD m_extendedStyle = 0;
    HWND m_header = nullptr;
    QPointer<ListModel> m_model; // a child of the view: gone with its widget
    bool m_syncing = false;
    bool m_pending = false;
    QPointer<QTimer> m_publishTimer;
    friend class ListModel;
};

} // namespace winplat
