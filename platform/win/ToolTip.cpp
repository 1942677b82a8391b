// Tool tips: each tool's text becomes the Qt tool tip of the window it covers.
#include "platform/win/Controls.h"

#include <algorithm>

namespace winplat
{

ToolTipWindow::~ToolTipWindow() = default;

// With TTF_IDISHWND the tool's id holds its target window, otherwise hwnd does. While the tool tip
// is inactive, no tool is reported for any window.
const ToolTipWindow::Tool* ToolTipWindow::ToolFor(HWND hwnd) const
{
    if (!m_active)
        return nullptr;
    for (const Tool& t : m_tools)
        if (((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd) == hwnd)
            return &t;
    return nullptr;
}

// Sets or clears the Qt tool tip on the target's widget, clearing it when removing or inactive. It
// does nothing if the target has no window or widget.
void ToolTipWindow::Apply(const Tool& tool, bool remove)
{
    const HWND target = (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
    auto w = WindowOf(target);
    if (!w || !w->Widget())
        return;
    w->Widget()->setToolTip(remove || !m_active ? QString() : ToQ(tool.text));
}

LRESULT ToolTipWindow::DefProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
    switch (msg)
    {
    case TTM_ADDTOOLW:
        return OnAddTool(info);
    case TTM_DELTOOLW:
        return OnDelTool(info);
    case TTM_UPDATETIPTEXTW:
        return OnUpdateTipText(info);
    case TTM_NEWTOOLRECTW:
        return OnNewToolRect(info);
    case TTM_GETTEXTW:
        return OnGetText(info);
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(m_tools.size());
    case TTM_ACTIVATE:
        return OnActivate(wParam != 0);
    case TTM_RELAYEVENT:
        // Qt shows tips from the pointer itself; nothing needs relaying.
        return 0;
    case WM_DESTROY:
        return OnDestroy(msg, wParam, lParam);
    default:
        return BaseProc(msg, wParam, lParam);
    }
}

// Tools are matched on the (hwnd, uId) pair alone; a null info matches nothing and yields end().
std::vector<ToolTipWindow::Tool>::iterator ToolTipWindow::Find(const TTTOOLINFOW* info)
{
    return std::find_if(m_tools.begin(), m_tools.end(),
                        [&](const Tool& t)
                        { return info != nullptr && t.hwnd == info->hwnd && t.id == info->uId; });
}

LRESULT ToolTipWindow::OnAddTool(const TTTOOLINFOW* info)
{
    if (info == nullptr)
        return FALSE;
    Tool t;
    t.flags = info->uFlags;
    t.hwnd = info->hwnd;
    t.id = info->uId;
    t.rect = info->rect;
    // Text given as a resource number is not loaded, so such a tool gets empty text.
    if (info->lpszText != nullptr && !IS_INTRESOURCE(info->lpszText))
        t.text = info->lpszText;
    // Duplicates are not checked: adding the same pair twice stores two entries, and Find reaches
    // only the first.
    m_tools.push_back(t);
    Apply(m_tools.back(), false);
    return TRUE;
}

LRESULT ToolTipWindow::OnDelTool(const TTTOOLINFOW* info)
{
    auto it = Find(info);
    if (it != m_tools.end())
    {
        // The tip is cleared before erase, while the iterator is still valid.
        Apply(*it, true);
        m_tools.erase(it);
    }
    return 0;
}

LRESULT ToolTipWindow::OnUpdateTipText(const TTTOOLINFOW* info)
{
    auto it = Find(info);
    if (it != m_tools.end())
    {
        // A null text leaves the tool with empty text, which clears the widget's tip.
        it->text = info->lpszText != nullptr ? info->lpszText : u"";
        Apply(*it, false);
    }
    return 0;
}

LRESULT ToolTipWindow::OnNewToolRect(const TTTOOLINFOW* info)
{
    auto it = Find(info);
    if (it != m_tools.end())
        it->rect = info->rect;
    return 0;
}

LRESULT ToolTipWindow::OnGetText(TTTOOLINFOW* info)
{
    auto it = Find(info);
    // A tool that is not found still writes an empty string into the caller's buffer.
    if (info == nullptr || info->lpszText == nullptr)
        return 0;
    // The caller's buffer holds at least 80 characters, as the message documents.
    CopyText(it != m_tools.end() ? it->text : std::u16string(), info->lpszText, 80);
    return 0;
}

LRESULT ToolTipWindow::OnActivate(bool active)
{
    // Every tool is reapplied, so deactivating clears each target's tip and reactivating restores
    // it from the stored text.
    m_active = active;
    for (const Tool& t : m_tools)
        Apply(t, false);
    return 0;
}

LRESULT ToolTipWindow::OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Targets stop showing this control's tips once it is destroyed; the tool list itself is left
    // as it is.
    for (const Tool& t : m_tools)
        Apply(t, true);
    return BaseProc(msg, wParam, lParam);
}

void RegisterToolTipClass()
{
    WindowFactory::RegisterClass(
        TOOLTIPS_CLASSW,
        [](const CreateParams& p) -> std::shared_ptr<Window>
        {
            CreateParams hidden = p;
            hidden.style &= ~WS_VISIBLE; // the tip itself is Qt's; this window is never shown
            auto window = std::make_shared<ToolTipWindow>(hidden);
            // A parentless widget with the Qt::ToolTip flag stands in for the tool tip window.
            auto* widget = new WinWidget<QWidget>(nullptr, Qt::ToolTip);
            WindowFactory::Adopt(window, widget, hidden);
            return window;
        });
}

} // namespace winplat
