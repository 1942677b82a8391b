#include "platform/win/Dialog.h"

#include "platform/win/AutomationInternal.h"
#include "platform/win/Gdi.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ScreenPlacement.h"
#include "platform/win/UiThread.h"
#include "platform/win/WindowFrame.h"
#include "platform/win/WindowHints.h"
#include "platform/win/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace winplat
{

namespace
{

class DialogWidget final : public WinWidget<QWidget>
{
public:
    using WinWidget<QWidget>::WinWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HWND hwnd = HandleOfWidget(this);
        if (hwnd == nullptr)
            return;
        auto window = WindowOf(hwnd);
        if (!window)
            return;
        QPainter painter(this);
        {
            PaintScope scope(hwnd, this, &painter, window->ClientOriginInWidget());
            CallWindow(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(scope.Dc()), 0);
            CallWindow(hwnd, WM_PAINT, 0, 0);
        }
        if (isWindow())
        {
            painter.resetTransform();
            painter.setClipping(false);
            WindowFrame(window->Style(), window->ExStyle()).Paint(painter, rect(), palette());
        }
    }
    void showEvent(QShowEvent* e) override
    {
        // However the program placed it, a window appears with its title bar on the screen.
        if (isWindow() && !e->spontaneous())
            ScreenPlacement::KeepOnScreen(this);
        WinWidget<QWidget>::showEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The title bar's close button is the system close command.
        e->ignore();
        if (const HWND hwnd = HandleOfWidget(this))
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
};

int MulDivRound(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

enum class Delivery
{
    Send,
    Post
};

// Presses a dialog's button for the keyboard or the title bar: a beep when it is disabled.
void PressButton(HWND dialog, int id, Delivery delivery)
{
    const HWND button = GetDlgItem(dialog, id);
    if (button != nullptr && !IsWindowEnabled(button))
    {
        MessageBeep(0);
        return;
    }
    const WPARAM command = MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED);
    if (delivery == Delivery::Post)
        PostMessageW(dialog, WM_COMMAND, command, reinterpret_cast<LPARAM>(button));
    else
        SendMessageW(dialog, WM_COMMAND, command, reinterpret_cast<LPARAM>(button));
}

// The dialog window a template describes, in pixels of its font's base units.
CreateParams DialogParams(const DialogTemplate& tmpl, HWND owner, QSize units)
{
    CreateParams p;
    p.className = WC_DIALOGW;
    p.text = tmpl.caption;
    p.style = tmpl.style & ~WS_VISIBLE;
    // A modal frame in the template is the window's dialog frame, as the extended style says.
    p.exStyle = tmpl.exStyle | ((tmpl.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    p.parent = owner;
    p.x = MulDivRound(tmpl.x, units.width(), 4);
    p.y = MulDivRound(tmpl.y, units.height(), 8);
    p.cx = MulDivRound(tmpl.cx, units.width(), 4);
    p.cy = MulDivRound(tmpl.cy, units.height(), 8);
    return p;
}

bool IsDefaultPushButton(const DialogItemTemplate& item)
{
    return item.style & BS_DEFPUSHBUTTON && item.className == std::u16string_view(WC_BUTTONW) &&
           (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// Puts a control next in the tab order; the first such control is where the focus starts.
void AddTabStop(HWND child, QWidget** previousTab, HWND* firstTab)
{
    auto cw = WindowOf(child);
    QWidget* w = cw ? cw->Widget() : nullptr;
    if (w != nullptr)
    {
        if (*previousTab != nullptr)
            QWidget::setTabOrder(*previousTab, w);
        *previousTab = w;
    }
    if (*firstTab == nullptr)
        *firstTab = child;
}

} // namespace

QSize DialogBaseUnitsOf(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((width / 26 + 1) / 2, fm.height());
}

DialogWindow::~DialogWindow()
{
    if (m_ownedFont != nullptr)
        DeleteObject(reinterpret_cast<HGDIOBJ>(m_ownedFont));
}

int DialogWindow::XToPixels(int x) const
{
    return MulDivRound(x, m_baseUnits.width(), 4);
}
int DialogWindow::YToPixels(int y) const
{
    return MulDivRound(y, m_baseUnits.height(), 8);
}

LRESULT DialogWindow::DefProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_CLOSE:
        // Closing a dialog is its Cancel button, unless that button is disabled.
        PressButton(m_hwnd, IDCANCEL, Delivery::Post);
        return 0;
    case DM_GETDEFID:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(m_defId), DC_HASDEFID));
    case DM_SETDEFID:
        m_defId = static_cast<int>(wParam);
        return TRUE;
    case WM_DESTROY:
        if (m_loop != nullptr)
            End(IDCANCEL);
        return BaseProc(msg, wParam, lParam);
    default:
        return BaseProc(msg, wParam, lParam);
    }
}

void DialogWindow::CenterOverOwner()
{
    QWidget* widget = Widget();
    if (widget == nullptr || IsChild())
        return;
    QRect area;
    if (auto owner = WindowOf(Parent()); owner && owner->Widget() && owner->Widget()->isVisible())
        area = owner->Widget()->window()->frameGeometry();
    else if (QScreen* screen = widget->screen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QSize size = widget->frameGeometry().size();
    widget->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    ScreenPlacement::KeepOnScreen(widget);
}

INT_PTR DialogWindow::RunModal()
{
    std::shared_ptr<Window> keep = shared_from_this();
    QWidget* widget = Widget();
    if (widget == nullptr)
        return -1;
    QEventLoop loop;
    m_loop = &loop;
    if (!m_ended)
    {
        if (widget->windowModality() != Qt::ApplicationModal)
        {
            // Modality takes effect when a window is shown.
            widget->hide();
            widget->setWindowModality(Qt::ApplicationModal);
        }
        widget->show();
        widget->raise();
        widget->activateWindow();
        if (auto handler = automation::detail::DialogHandler())
        {
            const HWND hwnd = m_hwnd;
            const UINT id = m_templateId;
            QTimer::singleShot(0, widget, [handler, hwnd, id] { handler(hwnd, id); });
        }
    }
    if (!m_ended)
        loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    if (Widget() != nullptr)
        Widget()->hide();
    m_ended = false; // a later run starts afresh
    return m_result;
}

void DialogWindow::End(INT_PTR result)
{
    m_result = result;
    m_ended = true;
    if (m_loop != nullptr)
        m_loop->exit();
}

void DialogWindow::ApplyTemplate(const DialogTemplate& tmpl, QSize units, const QFont& font,
                                 QSize size)
{
    m_templateId = tmpl.id;
    m_baseUnits = units;
    m_ownedFont = AddFont(font);
    m_font = m_ownedFont;
    Widget()->setFont(font);
    // The template gives the client area; a frame the window draws itself is around it.
    const int frame = IsChild() ? 0 : WindowFrame(Style(), ExStyle()).Width();
    WindowHints(tmpl.style, Parent() != nullptr).Size(Widget(), size + QSize(frame, frame) * 2);
}

QRect DialogWindow::ClientRectInWidget() const
{
    if (IsChild() || Widget() == nullptr)
        return Window::ClientRectInWidget();
    return WindowFrame(Style(), ExStyle()).ClientRect(Widget()->rect());
}

bool DialogWindow::CreateItems(const DialogTemplate& tmpl, HWND* firstTab)
{
    QWidget* previousTab = nullptr;
    *firstTab = nullptr;
    for (const DialogItemTemplate& item : tmpl.items)
    {
        const HWND child = WindowFactory::Create(ItemParams(item));
        if (child == nullptr)
            return false;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        if (IsDefaultPushButton(item))
            m_defId = item.id;
        if (item.style & WS_TABSTOP)
            AddTabStop(child, &previousTab, firstTab);
    }
    return true;
}

CreateParams DialogWindow::ItemParams(const DialogItemTemplate& item) const
{
    CreateParams c;
    c.className = item.className;
    c.text = item.text;
    c.style = item.style | WS_CHILD;
    c.exStyle = item.exStyle;
    c.parent = m_hwnd;
    c.id = item.id;
    c.imageId = item.imageId;
    c.x = XToPixels(item.x);
    c.y = YToPixels(item.y);
    c.cx = XToPixels(item.cx);
    c.cy = YToPixels(item.cy);
    return c;
}

HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HWND owner,
                              const std::function<void(HWND)>& onCreated, LPARAM initParam)
{
    RegisterWindowClasses();
    const QFont font = (tmpl.style & DS_SETFONT) ? DialogFont(tmpl.fontFace, tmpl.pointSize)
                                                 : DialogFont(u"MS Shell Dlg", 8);
    const QSize units = DialogBaseUnitsOf(font);
    const CreateParams p = DialogParams(tmpl, owner, units);
    const HWND hwnd = WindowFactory::Create(p);
    auto dlg = WindowAs<DialogWindow>(hwnd);
    if (!dlg)
        return nullptr;
    dlg->ApplyTemplate(tmpl, units, font, QSize(p.cx, p.cy));

    if (onCreated)
        onCreated(hwnd);
    if (!IsWindow(hwnd))
        return nullptr;

    HWND firstTab = nullptr;
    if (!dlg->CreateItems(tmpl, &firstTab))
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    const LRESULT focusDefault =
        SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam);
    if (!IsWindow(hwnd))
        return nullptr;
    if (focusDefault && firstTab != nullptr)
        SetFocus(firstTab);
    return hwnd;
}

void RegisterDialogClass()
{
    WindowFactory::RegisterClass(WC_DIALOGW,
                                 [](const CreateParams& p) -> std::shared_ptr<Window>
                                 {
                                     auto window = std::make_shared<DialogWindow>(p);
                                     QWidget* parent = WindowFactory::ParentWidgetFor(p);
                                     DialogWidget* widget;
                                     if (p.style & WS_CHILD)
                                         widget = new DialogWidget(parent);
                                     else
                                     {
                                         widget = new DialogWidget(
                                             parent != nullptr ? parent->window() : nullptr,
                                             WindowHints(p.style, parent != nullptr).Flags());
                                         widget->setWindowTitle(ToQ(p.text));
                                         widget->setAttribute(Qt::WA_DeleteOnClose, false);
                                     }
                                     WindowFactory::Adopt(window, widget, p);
                                     if (!(p.style & WS_CHILD))
                                         widget->move(p.x, p.y);
                                     return window;
                                 });
}

} // namespace winplat

using namespace winplat;

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    return OnUi<BOOL>(
        [&]
        {
            auto dlg = WindowAs<DialogWindow>(hDlg);
            if (!dlg)
                return FALSE;
            dlg->End(nResult);
            return TRUE;
        },
        FALSE);
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    return OnUi<BOOL>(
        [&]
        {
            auto dlg = WindowAs<DialogWindow>(hDlg);
            if (!dlg || lpRect == nullptr)
                return FALSE;
            lpRect->left = dlg->XToPixels(lpRect->left);
            lpRect->right = dlg->XToPixels(lpRect->right);
            lpRect->top = dlg->YToPixels(lpRect->top);
            lpRect->bottom = dlg->YToPixels(lpRect->bottom);
            return TRUE;
        },
        FALSE);
}

LONG GetDialogBaseUnits()
{
    return OnUi<LONG>(
        []
        {
            const QSize u = DialogBaseUnitsOf(DialogFont(u"MS Shell Dlg", 8));
            return static_cast<LONG>(
                MAKELONG(static_cast<WORD>(u.width()), static_cast<WORD>(u.height())));
        },
        LONG{0});
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    return OnUi<HWND>(
        [&]() -> HWND
        {
            auto dlg = WindowOf(hDlg);
            if (!dlg)
                return nullptr;
            std::vector<HWND> stops;
            for (HWND c : dlg->Children())
                if (auto w = WindowOf(c);
                    w && (w->Style() & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c))
                    stops.push_back(c);
            if (stops.empty())
                return nullptr;
            auto it = std::find(stops.begin(), stops.end(), hCtl);
            if (it == stops.end())
                return bPrevious ? stops.back() : stops.front();
            if (bPrevious)
                return it == stops.begin() ? stops.back() : *std::prev(it);
            return std::next(it) == stops.end() ? stops.front() : *std::next(it);
        },
        static_cast<HWND>(nullptr));
}

BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg)
{
    if (lpMsg == nullptr || !UiThread::IsUiThread())
        return FALSE;
    auto dlg = WindowAs<DialogWindow>(hDlg);
    if (!dlg)
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    if (lpMsg->message != WM_KEYDOWN)
        return FALSE;
    switch (lpMsg->wParam)
    {
    case VK_RETURN:
    {
        // The focused push button, else the default button, is pressed.
        int id = LOWORD(static_cast<DWORD_PTR>(SendMessageW(hDlg, DM_GETDEFID, 0, 0)));
        if (auto focus = WindowOf(GetFocus());
            focus && focus->ClassName() == std::u16string_view(WC_BUTTONW) &&
            (focus->Style() & BS_TYPEMASK) <= BS_DEFPUSHBUTTON && IsChild(hDlg, focus->Handle()))
            id = focus->Id();
        PressButton(hDlg, id, Delivery::Send);
        return TRUE;
    }
    case VK_ESCAPE:
        PressButton(hDlg, IDCANCEL, Delivery::Send);
        return TRUE;
    default:
        // Tab and arrows move the focus through Qt's own focus chain.
        return FALSE;
    }
}
