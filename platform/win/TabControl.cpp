// The tab control: a row of tabs over an empty display area that siblings are placed on.
#include "platform/win/Controls.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <algorithm>

namespace winplat
{

namespace
{

// The tab row of the classic control: 20 pixels at the dialog font, so the display area
// starts where the program expects it.
constexpr int kTabRowHeight = 20;

// A tab bar whose tabs all report a height of kTabRowHeight, keeping QTabBar's width, so the row
// matches the fixed band that TabWidget paints under and OnAdjustRect subtracts.
class TabBar final : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize s = QTabBar::tabSizeHint(index);
        s.setHeight(kTabRowHeight);
        return s;
    }
};

// The control's own widget paints only the tab frame below the row and keeps the bar stretched
// across its top. The factory sets bar after construction, so both handlers check it for null.
class TabWidget final : public WinWidget<QWidget>
{
public:
    using WinWidget<QWidget>::WinWidget;
    QTabBar* bar = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(this);
        // The frame starts one pixel above the end of the tab row, so the tabs overlap its top
        // line. At a height of 200 it covers y 19 to 199.
        opt.rect = QRect(0, kTabRowHeight - 1, width(), height() - kTabRowHeight + 1);
        opt.shape = QTabBar::RoundedNorth;
        if (bar != nullptr)
            opt.tabBarSize = bar->sizeHint();
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (bar != nullptr)
            bar->setGeometry(0, 0, width(), kTabRowHeight);
    }
};

} // namespace

// Connected to the bar's currentChanged signal. Changes made under Programmatic are dropped here,
// and so is index -1, which the bar reports once it is empty. As a result the parent gets
// TCN_SELCHANGE only for a choice the user made.
void TabWindow::UserSelected(int index)
{
    if (m_programmatic || index < 0)
        return;
    NotifyParent(TCN_SELCHANGE);
}

LRESULT TabWindow::DefProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_bar)
        return BaseProc(msg, wParam, lParam); // the control is being destroyed
    switch (msg)
    {
    case TCM_GETITEMCOUNT:
        return Count();
    case TCM_INSERTITEMW:
        return OnInsertItem(static_cast<int>(wParam), reinterpret_cast<const TCITEMW*>(lParam));
    case TCM_SETITEMW:
        return OnSetItem(static_cast<int>(wParam), reinterpret_cast<const TCITEMW*>(lParam));
    case TCM_GETITEMW:
        return OnGetItem(static_cast<int>(wParam), reinterpret_cast<TCITEMW*>(lParam));
    case TCM_DELETEITEM:
        return OnDeleteItem(static_cast<int>(wParam));
    case TCM_DELETEALLITEMS:
        return OnDeleteAllItems();
    case TCM_GETCURSEL:
        return CurrentIndex();
    case TCM_SETCURSEL:
        return OnSetCurSel(static_cast<int>(wParam));
    case TCM_ADJUSTRECT:
        return OnAdjustRect(wParam != 0, reinterpret_cast<RECT*>(lParam));
    default:
        return BaseProc(msg, wParam, lParam);
    }
}

int TabWindow::Count() const noexcept
{
    return static_cast<int>(m_items.size());
}

int TabWindow::CurrentIndex() const
{
    // An empty control reports -1 ("no selection") without asking the bar.
    return Count() == 0 ? -1 : m_bar->currentIndex();
}

template <class F> void TabWindow::Programmatic(F&& change)
{
    // The bar's own signals report the user's choices only.
    m_programmatic = true;
    // QTabBar emits currentChanged from inside insertTab, removeTab and setCurrentIndex, so the
    // signal reaches UserSelected while the flag is still set.
    change();
    m_programmatic = false;
}

LRESULT TabWindow::OnInsertItem(int position, const TCITEMW* item)
{
    if (item == nullptr)
        return -1;
    // Out-of-range positions are clamped, not rejected. With 3 tabs, position 7 appends at 3 and
    // -2 inserts at 0, and the clamped index is what the caller gets back.
    const int index = std::clamp(position, 0, Count());
    Item it;
    // Fields missing from mask keep Item's defaults, and a null text with TCIF_TEXT leaves the
    // text empty.
    if ((item->mask & TCIF_TEXT) && item->pszText != nullptr)
        it.text = item->pszText;
    if (item->mask & TCIF_IMAGE)
        it.image = item->iImage;
    if (item->mask & TCIF_PARAM)
        it.param = item->lParam;
    // m_items and the bar's tabs stay in step index for index: each insert or delete changes both
    // at the same position.
    m_items.insert(m_items.begin() + index, it);
    Programmatic([&] { m_bar->insertTab(index, ToQ(it.text)); });
    return index;
}

LRESULT TabWindow::OnSetItem(int index, const TCITEMW* item)
{
    if (item == nullptr || index < 0 || index >= Count())
        return FALSE;
    Item& it = m_items[static_cast<size_t>(index)];
    if ((item->mask & TCIF_TEXT) && item->pszText != nullptr)
    {
        it.text = item->pszText;
        // Only the text reaches the bar; image and param are kept just for OnGetItem.
        m_bar->setTabText(index, ToQ(it.text));
    }
    if (item->mask & TCIF_IMAGE)
        it.image = item->iImage;
    if (item->mask & TCIF_PARAM)
        it.param = item->lParam;
    return TRUE;
}

LRESULT TabWindow::OnGetItem(int index, TCITEMW* item) const
{
    if (item == nullptr || index < 0 || index >= Count())
        return FALSE;
    const Item& it = m_items[static_cast<size_t>(index)];
    if ((item->mask & TCIF_TEXT) && item->cchTextMax > 0)
        CopyText(it.text, item->pszText, static_cast<size_t>(item->cchTextMax));
    if (item->mask & TCIF_IMAGE)
        item->iImage = it.image;
    if (item->mask & TCIF_PARAM)
        item->lParam = it.param;
    return TRUE;
}

LRESULT TabWindow::OnDeleteItem(int index)
{
    if (index < 0 || index >= Count())
        return FALSE;
    m_items.erase(m_items.begin() + index);
    Programmatic([&] { m_bar->removeTab(index); });
    return TRUE;
}

LRESULT TabWindow::OnDeleteAllItems()
{
    m_items.clear();
    Programmatic(
        [&]
        {
            // All tabs are removed inside one Programmatic call, so the selection moves they cause
            // notify nobody.
            while (m_bar->count() > 0)
                m_bar->removeTab(0);
        });
    return TRUE;
}

LRESULT TabWindow::OnSetCurSel(int index)
{
    // The old selection is read first. A bad index returns -1 and leaves the selection as it was,
    // while success returns the previous index.
    const int old = CurrentIndex();
    if (index < 0 || index >= Count())
        return -1;
    Programmatic([&] { m_bar->setCurrentIndex(index); });
    return old;
}

LRESULT TabWindow::OnAdjustRect(bool larger, RECT* rc)
{
    if (rc == nullptr)
        return 0;
    // The display area lies inside a 2-pixel frame below the tab row.
    const int top = kTabRowHeight + 2;
    // With larger set, a display rectangle grows into the window rectangle; otherwise the window
    // rectangle shrinks to the display area. For example, 0,0,200,150 shrinks to 2,22,198,148.
    const int sign = larger ? -1 : 1;
    rc->top += sign * top;
    rc->left += sign * 2;
    rc->right -= sign * 2;
    rc->bottom -= sign * 2;
    return 0;
}

void RegisterTabClass()
{
    WindowFactory::RegisterClass(
        WC_TABCONTROLW,
        [](const CreateParams& p) -> std::shared_ptr<Window>
        {
            auto* widget = new TabWidget(WindowFactory::ParentWidgetFor(p));
            auto* bar = new TabBar(widget);
            bar->setDrawBase(false);
            bar->setExpanding(false);
            // Only the bar can take focus, and only with WS_TABSTOP; the surrounding widget never
            // takes it.
            bar->setFocusPolicy((p.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
            widget->bar = bar;
            widget->setFocusPolicy(Qt::NoFocus);
            auto window = std::make_shared<TabWindow>(p, bar);
            WindowFactory::Adopt(window, widget, p);
            // Sized once here from the widget's current width; later resizes go through
            // TabWidget::resizeEvent.
            bar->setGeometry(0, 0, widget->width(), kTabRowHeight);
            const HWND hwnd = window->Handle();
            // The lambda holds the handle, not the window, and looks the window up on each signal;
            // it calls UserSelected only when that lookup yields a TabWindow.
            QObject::connect(bar, &QTabBar::currentChanged, bar,
                             [hwnd](int index)
                             {
                                 if (auto w = WindowAs<TabWindow>(hwnd))
                                     w->UserSelected(index);
                             });
            return window;
        });
}

} // namespace winplat
