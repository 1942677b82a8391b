// The control classes of the layer: static, edit, button, tab, list view, header, tool tip.
#pragma once

#include "platform/win/Window.h"

#include <QPainter>
#include <QPointer>
#include <QTabBar>

#include <vector>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace winplat
{

class StaticWindow final : public Window
{
public:
    explicit StaticWindow(const CreateParams& p) : Window(p), m_imageId(p.imageId) {}
    ~StaticWindow() override;
    LRESULT DefProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetText(const std::u16string& text) override;
    void Created() override;
    void Paint(QPainter& painter, HDC hdc, HBRUSH brush);
    HBITMAP Bitmap() const noexcept { return m_bitmap; }

private:
    void SetBitmap(HBITMAP bitmap);
    UINT m_imageId;
    HBITMAP m_bitmap = nullptr;
    HBITMAP m_ownedBitmap = nullptr;
};

class EditWindow final : public Window
{
public:
    explicit EditWindow(const CreateParams& p) : Window(p) {}
    LRESULT DefProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::u16string Text() const override;
    void SetText(const std::u16string& text) override;
    void StyleChanged(DWORD oldStyle) override;
    QLineEdit* Edit() const;
};

class ButtonWindow final : public Window
{
public:
    explicit ButtonWindow(const CreateParams& p) : Window(p) {}
    LRESULT DefProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetText(const std::u16string& text) override;
    void StyleChanged(DWORD oldStyle) override;
    bool IsPushButton() const noexcept { return (Style() & BS_TYPEMASK) <= BS_DEFPUSHBUTTON; }

private:
    bool m_checked = false;
};

class TabWindow final : public Window
{
public:
    // The bar is a child of the window's widget, gone with it.
    TabWindow(const CreateParams& p, QTabBar* bar) : Window(p), m_bar(bar) {}
    LRESULT DefProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    QTabBar* Bar() const noexcept { return m_bar; }
    void UserSelected(int index);

private:
    struct Item
    {
        std::u16string text;
        int image = -1;
        LPARAM param = 0;
    };

    int Count() const noexcept;
    int CurrentIndex() const;
    // Changes the bar without telling the parent, as a program's own change does not.
    template <class F> void Programmatic(F&& change);
    LRESULT OnInsertItem(int position, const TCITEMW* item);
    LRESULT OnSetItem(int index, const TCITEMW* item);
    LRESULT OnGetItem(int index, TCITEMW* item) const;
    LRESULT OnDeleteItem(int index);
    LRESULT OnDeleteAllItems();
    LRESULT OnSetCurSel(int index);
    static LRESULT OnAdjustRect(bool larger, RECT* rc);

    std::vector<Item> m_items;
    QPointer<QTabBar> m_bar;
    bool m_programmatic = false;
};

class ListViewWindow;

class HeaderWindow final : public Window
{
public:
    HeaderWindow(const CreateParams& p, std::weak_ptr<ListViewWindow> list)
        : Window(p), m_list(std::move(list))
    {
    }
    LRESULT DefProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::weak_ptr<ListViewWindow> m_list;
};

class ToolTipWindow final : public Window
{
public:
    explicit ToolTipWindow(const CreateParams& p) : Window(p) {}
    ~ToolTipWindow() override;
    LRESULT DefProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    struct Tool
    {
        UINT flags = 0;
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        RECT rect{};
        std::u16string text;
    };
    // The tool's text as the pointer would show it over that window, or null when none.
    const Tool* ToolFor(HWND hwnd) const;
    const std::vector<Tool>& Tools() const noexcept { return m_tools; }

private:
    void Apply(const Tool& tool, bool remove);
    // The tool info names a tool by its window and id.
    std::vector<Tool>::iterator Find(const TTTOOLINFOW* info);
    LRESULT OnAddTool(const TTTOOLINFOW* info);
    LRESULT OnDelTool(const TTTOOLINFOW* info);
    LRESULT OnUpdateTipText(const TTTOOLINFOW* info);
    LRESULT OnNewToolRect(const TTTOOLINFOW* info);
    LRESULT OnGetText(TTTOOLINFOW* info);
    LRESULT OnActivate(bool active);
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam);
    std::vector<Tool> m_tools;
    bool m_active = true;
};

void RegisterStaticClass();
void RegisterEditClass();
void RegisterButtonClass();
void RegisterTabClass();
void RegisterListViewClass();
void RegisterToolTipClass();
void RegisterDialogClass();

} // namespace winplat
