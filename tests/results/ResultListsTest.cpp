// The result lists as the user meets them in the main dialog: tabs, the context menu's Copy and
// Remove, and Save.
#include "app/KorvathDlg.h"
#include "platform/win/Automation.h"
#include "platform/win/Controls.h"
#include "platform/win/Window.h"
#include "results/ListSelection.h"
#include "tests/results/MainDialogRun.h"
#include "tests/util/FileHolder.h"
#include "tests/util/GuiTest.h"
#include "tests/util/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace automation = winplat::automation;

namespace
{

using qmtest::ReadWholeFile;

using qmtest::RunMainDialog;

std::u16string Dn(int i)
{
    return u"/o=Corp/ou=Site1/cn=Recipients/cn=user" + winplat::FromUtf8(std::to_string(i));
}

// The column the end of a scan inserts, and items 0..n-1 as the scan would insert them.
void Fill(CListCtrl& list, const char16_t* heading, int items)
{
    list.InsertColumn(0, heading, LVCFMT_LEFT, 600);
    for (int i = 0; i < items; ++i)
        list.InsertItem(i, CString(Dn(i)), 0);
}

void Select(CListCtrl& list, std::initializer_list<int> items)
{
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (int i : items)
        list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

std::vector<std::u16string> Texts(CListCtrl& list)
{
    std::vector<std::u16string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i, 0).Str());
    return texts;
}

std::vector<int> SelectedItems(CListCtrl& list)
{
    std::vector<int> items;
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i != -1;
         i = list.GetNextItem(i, LVNI_SELECTED))
        items.push_back(i);
    return items;
}

// What the clipboard holds as Unicode text, or nullopt when it holds none.
std::optional<std::u16string> ClipboardText()
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return std::nullopt;
    EXPECT_TRUE(OpenClipboard(nullptr));
    std::optional<std::u16string> text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
    {
        const auto* p = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(h)));
        text = std::u16string(p);
        GlobalUnlock(static_cast<HGLOBAL>(h));
    }
    CloseClipboard();
    return text;
}

// As another program would put it there.
void PutOnClipboard(const std::u16string& text)
{
    QApplication::clipboard()->setText(QString::fromStdU16String(text));
}

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Right-clicks an item of the list and answers its context menu with command (0: dismiss).
// Returns how many menus were shown and what the last one offered.
struct MenuSeen
{
    int shown = 0;
    std::vector<automation::MenuItemRecord> items;
};
MenuSeen RightClick(CListCtrl& list, int item, unsigned command, int yBelow = 0)
{
    MenuSeen seen;
    automation::SetPopupMenuHandler(
        [&](const std::vector<automation::MenuItemRecord>& items)
        {
            ++seen.shown;
            seen.items = items;
            return command;
        });
    CRect r;
    list.GetItemRect(item, &r, LVIR_BOUNDS);
    const int y = yBelow > 0 ? r.bottom + yBelow : (r.top + r.bottom) / 2;
    EXPECT_TRUE(automation::ClickAt(list.m_hWnd, r.left + 40, y, true));
    automation::SetPopupMenuHandler({});
    return seen;
}

void ClickTab(CKorvathDlg& dlg, int tab)
{
    auto window = winplat::WindowAs<winplat::TabWindow>(dlg.m_tabResults.m_hWnd);
    const QRect r = window->Bar()->tabRect(tab);
    ASSERT_TRUE(automation::ClickAt(dlg.m_tabResults.m_hWnd, r.center().x(), r.center().y()));
}

// The headings of the three lists, by tab.
const char16_t* const kHeadings[] = {u"ExchangeDN", u"ExchangeDN", u"ExchangeDN -Error"};

// The three lists with six items each under their headings, and the one of TAB shown.
CListCtrl& FillAndShow(CKorvathDlg& dlg, int tab)
{
    CListCtrl* lists[] = {&dlg.m_listOst, &dlg.m_listNonOst, &dlg.m_listErrors};
    for (int i = 0; i < 3; ++i)
        Fill(*lists[i], kHeadings[i], 6);
    ClickTab(dlg, tab);
    return *lists[tab];
}

std::u16string Crlf(std::initializer_list<std::u16string> lines)
{
    std::u16string text;
    for (const auto& l : lines)
        text += l + u"\r\n";
    return text;
}

// ---- Context menu ----

TEST(ListMenu, ShownOnlyOnAnItemWithCopyAndRemove)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 3);
            const MenuSeen below = RightClick(dlg.m_listOst, 2, 0, 30);
            EXPECT_EQ(below.shown, 0);
            const MenuSeen on = RightClick(dlg.m_listOst, 1, 0);
            EXPECT_EQ(on.shown, 1);
            ASSERT_EQ(on.items.size(), 2u);
            EXPECT_EQ(on.items[0].id, static_cast<unsigned>(ID_LIST_COPY));
            EXPECT_EQ(on.items[0].text, u"Copy");
            EXPECT_EQ(on.items[1].id, static_cast<unsigned>(ID_LIST_REMOVE));
            EXPECT_EQ(on.items[1].text, u"Remove");
            // Dismissed: nothing changes.
            EXPECT_EQ(dlg.m_listOst.GetItemCount(), 3);
        });
}

struct CopyCase
{
    const char* name;
    int tab;                      // the list's tab
    std::vector<int> selectOrder; // items selected, in this order
    int clickOn;                  // the item right-clicked (already selected)
};

class CopyTest : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(CopyTest, PutsTheHeadingAndTheSelectedItemsTopDown)
{
    const CopyCase& c = GetParam();
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND)
        {
            CListCtrl& list = FillAndShow(dlg, c.tab);
            for (int i : c.selectOrder)
                list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
            PutOnClipboard(u"before");
            EXPECT_EQ(RightClick(list, c.clickOn, ID_LIST_COPY).shown, 1);

            std::vector<int> sorted = c.selectOrder;
            std::sort(sorted.begin(), sorted.end());
            std::u16string expected = std::u16string(kHeadings[c.tab]) + u"\r\n";
            for (int i : sorted)
                expected += Dn(i) + u"\r\n";
            EXPECT_EQ(ClipboardText(), expected);
            // Copy leaves the list as it was.
            EXPECT_EQ(SelectedItems(list), sorted);
            EXPECT_EQ(list.GetItemCount(), 6);
        });
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyTest,
                         ::testing::Values(CopyCase{"OneOstItem", 0, {2}, 2},
                                           CopyCase{"SeveralInAnyOrder", 0, {4, 0, 2}, 4},
                                           CopyCase{"NonOst", 1, {5, 1}, 1},
                                           CopyCase{"ErrorsHeading", 2, {3}, 3},
                                           CopyCase{"AllOfThem", 2, {5, 4, 3, 2, 1, 0}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Copy, WithNothingSelectedEmptiesTheClipboard)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 3);
            PutOnClipboard(u"before");
            ASSERT_EQ(ClipboardText(), u"before");
            dlg.CopySelectedToClipboard(dlg.m_listOst);
            EXPECT_EQ(ClipboardText(), std::nullopt);
        });
}

TEST(Copy, AClipboardHeldOpenElsewhereIsLeftAlone)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND h)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 3);
            Select(dlg.m_listOst, {1});
            PutOnClipboard(u"before");
            // Another window holds the clipboard open.
            ASSERT_TRUE(OpenClipboard(GetDlgItem(h, IDC_SAVE)));
            dlg.CopySelectedToClipboard(dlg.m_listOst);
            EXPECT_TRUE(CloseClipboard());
            EXPECT_EQ(ClipboardText(), u"before");
            // Once let go, Copy works.
            dlg.CopySelectedToClipboard(dlg.m_listOst);
            EXPECT_EQ(ClipboardText(), Crlf({u"ExchangeDN", Dn(1)}));
        });
}

TEST(Copy, MemoryThatRunsOutCopiesWhatWasGathered)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 4);
            Select(dlg.m_listOst, {0, 1, 2});
            const std::u16string first = Crlf({u"ExchangeDN", Dn(0)});
            // Room for the first block (3 bytes per character) and no more.
            automation::SetGlobalMemoryLimit(first.size() * 3 + 4);
            dlg.CopySelectedToClipboard(dlg.m_listOst);
            automation::SetGlobalMemoryLimit(0);
            EXPECT_EQ(ClipboardText(), first);
            // Not even the first block: nothing is copied.
            automation::SetGlobalMemoryLimit(8);
            dlg.CopySelectedToClipboard(dlg.m_listOst);
            automation::SetGlobalMemoryLimit(0);
            EXPECT_EQ(ClipboardText(), std::nullopt);
        });
}

// ---- Keys in a list ----

// Ctrl+C pressed in the list, as the user does it.
void PressCtrlC(CListCtrl& list)
{
    EXPECT_TRUE(automation::PressKey('C', list.m_hWnd, false, true));
}

struct KeyCopyCase
{
    const char* name;
    int tab;
    std::vector<int> selectOrder; // may be empty
};

class KeyCopyTest : public ::testing::TestWithParam<KeyCopyCase>
{
};

// Ctrl+C gives the clipboard what the context menu's Copy gives it, with or without a selection.
TEST_P(KeyCopyTest, CtrlCCopiesWhatTheMenusCopyDoes)
{
    const KeyCopyCase& c = GetParam();
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND)
        {
            CListCtrl& list = FillAndShow(dlg, c.tab);
            list.SetFocus();
            for (int i : c.selectOrder)
                list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
            // The focus item is another one than those selected: Ctrl+C copies the selection.
            list.SetItemState(5, LVIS_FOCUSED, LVIS_FOCUSED);

            PutOnClipboard(u"before");
            PressCtrlC(list);
            const std::optional<std::u16string> byKey = ClipboardText();

            PutOnClipboard(u"before");
            if (c.selectOrder.empty())
                dlg.CopySelectedToClipboard(list); // no item to right-click without selecting it
            else
                EXPECT_EQ(RightClick(list, c.selectOrder.front(), ID_LIST_COPY).shown, 1);
            const std::optional<std::u16string> byMenu = ClipboardText();
            EXPECT_EQ(byKey, byMenu);

            std::vector<int> sorted = c.selectOrder;
            std::sort(sorted.begin(), sorted.end());
            if (sorted.empty())
                EXPECT_EQ(byKey, std::nullopt); // as Copy: the clipboard is emptied
            else
            {
                std::u16string expected = std::u16string(kHeadings[c.tab]) + u"\r\n";
                for (int i : sorted)
                    expected += Dn(i) + u"\r\n";
                EXPECT_EQ(byKey, expected);
            }
            EXPECT_EQ(SelectedItems(list), sorted); // copying leaves the selection alone
        });
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyCopyTest,
                         ::testing::Values(KeyCopyCase{"OneItem", 0, {2}},
                                           KeyCopyCase{"SeveralInAnyOrder", 1, {4, 0, 2}},
                                           KeyCopyCase{"ErrorsHeading", 2, {3, 1}},
                                           KeyCopyCase{"NothingSelected", 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListKeys, CtrlAThenCtrlCCopiesTheHeadingAndEveryLine)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            CListCtrl& list = dlg.m_listOst;
            Fill(list, u"ExchangeDN", 40);
            list.SetFocus();
            Select(list, {7});
            EXPECT_TRUE(automation::PressKey('A', list.m_hWnd, false, true));
            std::vector<int> all(40);
            for (int i = 0; i < 40; ++i)
                all[static_cast<size_t>(i)] = i;
            EXPECT_EQ(SelectedItems(list), all);
            PressCtrlC(list);
            std::u16string expected = u"ExchangeDN\r\n";
            for (int i = 0; i < 40; ++i)
                expected += Dn(i) + u"\r\n";
            EXPECT_EQ(ClipboardText(), expected);
            // The view shows the selection too: a right click on any item keeps it all.
            EXPECT_EQ(RightClick(list, 2, ID_LIST_COPY).shown, 1);
            EXPECT_EQ(ClipboardText(), expected);
        });
}

TEST(ListKeys, TheLettersWithoutCtrlNeitherCopyNorSelect)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            CListCtrl& list = dlg.m_listOst;
            Fill(list, u"ExchangeDN", 5);
            list.SetFocus();
            Select(list, {1, 3});
            PutOnClipboard(u"before");
            for (unsigned vk : {unsigned('C'), unsigned('A')})
                EXPECT_TRUE(automation::PressKey(vk, list.m_hWnd));
            EXPECT_EQ(ClipboardText(), u"before");
            EXPECT_EQ(SelectedItems(list), (std::vector<int>{1, 3}));
        });
}

// ---- Remove ----

TEST(Remove, DeletesTheSelectedItemsAndKeepsTheOrderOfTheRest)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            Fill(dlg.m_listNonOst, u"ExchangeDN", 8);
            ClickTab(dlg, 1);
            Select(dlg.m_listNonOst, {6, 1, 3, 4, 7});
            EXPECT_EQ(RightClick(dlg.m_listNonOst, 3, ID_LIST_REMOVE).shown, 1);
            EXPECT_EQ(Texts(dlg.m_listNonOst), (std::vector{Dn(0), Dn(2), Dn(5)}));
            EXPECT_EQ(SelectedItems(dlg.m_listNonOst), std::vector<int>{});
            // The view shows the same items: a right click on its last row still finds it.
            EXPECT_EQ(RightClick(dlg.m_listNonOst, 2, ID_LIST_COPY).shown, 1);
            EXPECT_EQ(ClipboardText(), Crlf({u"ExchangeDN", Dn(5)}));
        });
}

// Deleting, inserting and selecting in any order leaves the list as a plain array would.
TEST(Remove, AnyMixOfDeletionsMatchesAPlainArray)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND)
        {
            CListCtrl& list = dlg.m_listOst;
            Fill(list, u"ExchangeDN", 300);
            std::vector<std::u16string> model;
            for (int i = 0; i < 300; ++i)
                model.push_back(Dn(i));
            std::vector<bool> selected(300, false);
            std::mt19937 random(20261212);
            for (int round = 0; round < 400; ++round)
            {
                const int n = static_cast<int>(model.size());
                const int op = static_cast<int>(random() % 10);
                if (op < 5 && n > 0)
                {
                    const int at = static_cast<int>(random() % static_cast<unsigned>(n));
                    ASSERT_TRUE(list.DeleteItem(at));
                    model.erase(model.begin() + at);
                    selected.erase(selected.begin() + at);
                }
                else if (op < 7 && n > 0)
                {
                    const int at = static_cast<int>(random() % static_cast<unsigned>(n));
                    const bool on = random() % 2 == 0;
                    list.SetItemState(at, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
                    selected[static_cast<size_t>(at)] = on;
                }
                else if (op < 8)
                {
                    const int at = static_cast<int>(random() % static_cast<unsigned>(n + 1));
                    const std::u16string text = u"new" + winplat::FromUtf8(std::to_string(round));
                    ASSERT_EQ(list.InsertItem(at, CString(text), 0), at);
                    model.insert(model.begin() + at, text);
                    selected.insert(selected.begin() + at, false);
                }
                else
                {
                    ::RemoveSelectedItems(list);
                    for (size_t i = model.size(); i-- > 0;)
                        if (selected[i])
                        {
                            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
                            selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(i));
                        }
                }
                ASSERT_EQ(list.GetItemCount(), static_cast<int>(model.size())) << round;
                int first = -1;
                for (size_t i = 0; i < selected.size() && first < 0; ++i)
                    if (selected[i])
                        first = static_cast<int>(i);
                ASSERT_EQ(list.GetNextItem(-1, LVNI_SELECTED), first) << round;
            }
            EXPECT_EQ(Texts(list), model);
        });
}

// ---- Tabs ----

TEST(Tabs, EachTabShowsExactlyItsListAndHiddenListsKeepTheirSelection)
{
    RunMainDialog(
        [](CKorvathDlg& dlg, HWND h)
        {
            CListCtrl* lists[] = {&dlg.m_listOst, &dlg.m_listNonOst, &dlg.m_listErrors};
            for (CListCtrl* list : lists)
                Fill(*list, u"ExchangeDN", 5);
            Select(dlg.m_listOst, {1, 3});
            for (int tab : {1, 2, 0, 2, 1})
            {
                ClickTab(dlg, tab);
                EXPECT_EQ(dlg.m_tabResults.GetCurSel(), tab);
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(automation::IsVisible(lists[i]->m_hWnd), i == tab)
                        << "tab " << tab << " list " << i;
            }
            ClickTab(dlg, 0);
            EXPECT_EQ(SelectedItems(dlg.m_listOst), (std::vector<int>{1, 3}));

            // Clear empties the list in front, and only that one.
            ClickTab(dlg, 2);
            ASSERT_TRUE(automation::Click(GetDlgItem(h, IDC_CLEAR)));
            EXPECT_EQ(dlg.m_listErrors.GetItemCount(), 0);
            EXPECT_EQ(dlg.m_listOst.GetItemCount(), 5);
            EXPECT_EQ(dlg.m_listNonOst.GetItemCount(), 5);
        });
}

// ---- Save ----

class SaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Valid()) << m_dir.Error();
        automation::SetMessageBoxHandler(
            [this](const automation::MessageBoxRecord& r)
            {
                m_boxes.push_back(r);
                return IDOK;
            });
    }
    void TearDown() override
    {
        automation::SetMessageBoxHandler({});
        automation::SetFileDialogHandler({});
    }
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    // Presses Save and answers the dialog with path (empty: Cancel).
    void Save(HWND dialog, const std::string& path)
    {
        automation::SetFileDialogHandler(
            [&](const automation::FileDialogRecord& r)
            {
                m_dialog = r;
                return winplat::FromUtf8(path);
            });
        ASSERT_TRUE(automation::Click(GetDlgItem(dialog, IDC_SAVE)));
        automation::SetFileDialogHandler({});
    }
    static std::string Header(const std::string& time)
    {
        return "SOFTWARE    :Vandrel Software Pvt. Ltd.\r\nCreation Date\\Time   :" + time + "\r\n";
    }
    // The report's header lines, with the time checked to lie between before and after.
    ::testing::AssertionResult HasHeaderOfTime(const std::string& content, std::time_t before,
                                               std::time_t after)
    {
        for (std::time_t t = before; t <= after; ++t)
        {
            char text[32];
            std::tm tm{};
            localtime_r(&t, &tm);
            std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &tm);
            if (content.rfind(Header(text), 0) == 0)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "header: " << content.substr(0, 80);
    }
    std::vector<std::u16string> BoxTexts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& b : m_boxes)
            texts.push_back(b.text);
        return texts;
    }

    qmtest::TempDir m_dir{"qm-save-"};
    std::vector<automation::MessageBoxRecord> m_boxes;
    automation::FileDialogRecord m_dialog;
};

TEST_F(SaveTest, AsksWithTheSaveDialogAndWritesTheListInFront)
{
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND h)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 3);
            Fill(dlg.m_listErrors, u"ExchangeDN -Error", 0);
            dlg.m_listErrors.InsertItem(0, _T("/o=Corp/cn=a,b  -Login failed."), 0);
            dlg.m_listErrors.InsertItem(1, _T("/o=Corp/cn=c  -Failed to open folder."), 0);
            dlg.m_listErrors.InsertItem(2, _T("/o=Corp/cn=d  -Login failed."), 0);
            Select(dlg.m_listErrors, {1});
            ClickTab(dlg, 2);
            ::RemoveSelectedItems(dlg.m_listErrors);

            const std::time_t before = std::time(nullptr);
            Save(h, Path("errors.csv"));
            const std::time_t after = std::time(nullptr);

            EXPECT_TRUE(m_dialog.save);
            EXPECT_EQ(m_dialog.title, u"Save as");
            EXPECT_EQ(m_dialog.filter, u"csv Files (*.csv)|*.csv|");
            EXPECT_EQ(m_dialog.defaultExtension, u"txt");
            EXPECT_EQ(m_dialog.initialFileName, u"");
            const unsigned long flags =
                OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_LONGNAMES | OFN_ENABLESIZING;
            EXPECT_EQ(m_dialog.flags & flags, flags);

            const std::string content = ReadWholeFile(Path("errors.csv"));
            EXPECT_TRUE(HasHeaderOfTime(content, before, after));
            // The comma is written as it is; the removed item is missing.
            EXPECT_EQ(content.substr(content.find("\r\n", content.find("\r\n") + 2) + 2),
                      "ExchangeDN -Error\r\n/o=Corp/cn=a,b  -Login failed.\r\n"
                      "/o=Corp/cn=d  -Login failed.\r\n");
            EXPECT_TRUE(m_boxes.empty());
            // Nothing in the dialog changed.
            EXPECT_EQ(dlg.m_tabResults.GetCurSel(), 2);
            EXPECT_EQ(dlg.m_listErrors.GetItemCount(), 2);
        });
}

TEST_F(SaveTest, WhatEachStateOfAListGives)
{
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND h)
        {
            // Before any scan: no column, no heading line.
            Save(h, Path("none.csv"));
            std::string content = ReadWholeFile(Path("none.csv"));
            EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 2) << content;
            EXPECT_EQ(content.rfind("SOFTWARE    :", 0), 0u);

            // A column and no items: the heading line only.
            Fill(dlg.m_listOst, u"ExchangeDN", 0);
            Save(h, Path("empty.csv"));
            content = ReadWholeFile(Path("empty.csv"));
            EXPECT_TRUE(EndsWith(content, "\nExchangeDN\r\n")) << content;
            EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);

            // Items cleared with Clear are missing; saving again replaces the first report.
            for (int i = 0; i < 4; ++i)
                dlg.m_listOst.InsertItem(i, CString(Dn(i)), 0);
            Save(h, Path("twice.csv"));
            EXPECT_NE(ReadWholeFile(Path("twice.csv")).find(winplat::ToUtf8(Dn(3))),
                      std::string::npos);
            ASSERT_TRUE(automation::Click(GetDlgItem(h, IDC_CLEAR)));
            Save(h, Path("twice.csv"));
            content = ReadWholeFile(Path("twice.csv"));
            EXPECT_TRUE(EndsWith(content, "\nExchangeDN\r\n")) << content;
            EXPECT_TRUE(m_boxes.empty());
        });
}

TEST_F(SaveTest, NamesWithoutTheExtensionCsvWriteNothingAndSaySo)
{
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND h)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 2);
            for (const char* name : {"report.CSV", "report.txt", "report", "report.csv.bak"})
            {
                m_boxes.clear();
                Save(h, Path(name));
                EXPECT_EQ(access(Path(name).c_str(), F_OK), -1) << name;
                ASSERT_EQ(m_boxes.size(), 1u) << name;
                EXPECT_EQ(m_boxes[0].text, u"Nothing was saved. Reports are written only to "
                                           u"names that end in \".csv\".");
                EXPECT_EQ(m_boxes[0].type & 0xF0u, static_cast<unsigned>(MB_ICONEXCLAMATION));
            }
            // Cancel: nothing at all.
            m_boxes.clear();
            Save(h, "");
            EXPECT_TRUE(m_boxes.empty());
        });
}

TEST_F(SaveTest, CharactersBeyondLatin1AreQuestionMarksCountedInOneBox)
{
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND h)
        {
            Fill(dlg.m_listNonOst, u"ExchangeDN", 0);
            dlg.m_listNonOst.InsertItem(0, _T("/o=Corp/cn=\u0141ukasz"), 0);
            dlg.m_listNonOst.InsertItem(1, _T("/o=Corp/cn=J\u00fcrgen"), 0);
            dlg.m_listNonOst.InsertItem(2, _T("/o=Corp/cn=\u5f20\u4f1f"), 0);
            ClickTab(dlg, 1);
            Save(h, Path("names.csv"));
            const std::string content = ReadWholeFile(Path("names.csv"));
            EXPECT_NE(content.find("ExchangeDN\r\n/o=Corp/cn=?ukasz\r\n/o=Corp/cn=J\xfcrgen\r\n"
                                   "/o=Corp/cn=??\r\n"),
                      std::string::npos);
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].type & 0xF0u, static_cast<unsigned>(MB_ICONINFORMATION));
            EXPECT_NE(m_boxes[0].text.find(u"3 characters"), std::u16string::npos);
        });
}

TEST_F(SaveTest, FailuresAreShownAndLeaveOthersFilesAlone)
{
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND h)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 3);

            // A folder that cannot be written (as root: looked at as another user).
            const std::string locked = Path("locked");
            ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
            const bool root = geteuid() == 0;
            if (root)
                setfsuid(65534);
            Save(h, locked + "/ost.csv");
            if (root)
                setfsuid(0);
            EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Unable to create .csv file"});
            EXPECT_EQ(access((locked + "/ost.csv").c_str(), F_OK), -1);
            EXPECT_EQ(m_boxes[0].type & 0xF0u, static_cast<unsigned>(MB_ICONEXCLAMATION));

            // A report another program holds open stays as it was.
            m_boxes.clear();
            const std::string held = Path("held.csv");
            Save(h, held);
            const std::string first = ReadWholeFile(held);
            dlg.m_listOst.DeleteItem(0);
            {
                qmtest::FileHolder holder(held, qmtest::FileHolder::Mode::ReadOnly);
                ASSERT_TRUE(holder.Holding());
                Save(h, held);
            }
            EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Unable to create .csv file"});
            EXPECT_EQ(ReadWholeFile(held), first);
        });
}

// A disk that takes nothing: the message names the step that met it, once.
TEST_F(SaveTest, AFullDiskIsReportedOnce)
{
    const std::string full = Path("full.csv");
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND h)
        {
            // A few lines wait in the stream's buffer until the file is closed.
            Fill(dlg.m_listOst, u"ExchangeDN", 3);
            Save(h, full);
            EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Unable to close .csv file"});
            // Many lines meet the full disk while the data lines are written.
            m_boxes.clear();
            for (int i = 3; i < 2000; ++i)
                dlg.m_listOst.InsertItem(i, CString(Dn(i)), 0);
            Save(h, full);
            EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Unable to write to .csv file"});
        });
}

// The real save dialog: a typed name takes the filter's extension, and replacing a file is asked.
TEST_F(SaveTest, TheRealDialogCompletesTheNameAndAsksBeforeReplacing)
{
    const std::string report = Path("report.csv");
    std::string typed = Path("report");
    QMessageBox::StandardButton answer = QMessageBox::No;
    int questions = 0;
    bool cancelAfterQuestion = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout,
                     [&]
                     {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (auto* box = qobject_cast<QMessageBox*>(modal))
                         {
                             ++questions;
                             // Clicked from the event loop, so that this timer can answer what
                             // comes next.
                             QTimer::singleShot(0, box->button(answer), &QAbstractButton::click);
                             return;
                         }
                         auto* dialog = qobject_cast<QFileDialog*>(modal);
                         if (dialog == nullptr || !dialog->isVisible())
                             return;
                         auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
                         if (questions > 0 && cancelAfterQuestion)
                         {
                             QTimer::singleShot(0, buttons->button(QDialogButtonBox::Cancel),
                                                &QAbstractButton::click);
                             return;
                         }
                         auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                         if (name->text() == QString::fromStdString(typed))
                             return; // typed already; the question is on its way
                         name->setText(QString::fromStdString(typed));
                         QTimer::singleShot(0, buttons->button(QDialogButtonBox::Save),
                                            &QAbstractButton::click);
                     });
    RunMainDialog(
        [&](CKorvathDlg& dlg, HWND h)
        {
            Fill(dlg.m_listOst, u"ExchangeDN", 2);
            driver.start(5);
            ASSERT_TRUE(automation::Click(GetDlgItem(h, IDC_SAVE)));
            EXPECT_EQ(questions, 0);
            const std::string written = ReadWholeFile(report);
            EXPECT_NE(written.find("ExchangeDN\r\n"), std::string::npos);

            // The file exists now: No keeps it, and the dialog is then cancelled.
            dlg.m_listOst.DeleteAllItems();
            cancelAfterQuestion = true;
            ASSERT_TRUE(automation::Click(GetDlgItem(h, IDC_SAVE)));
            EXPECT_EQ(questions, 1);
            EXPECT_EQ(ReadWholeFile(report), written);

            // Yes replaces it.
            questions = 0;
            cancelAfterQuestion = false;
            answer = QMessageBox::Yes;
            typed = report;
            ASSERT_TRUE(automation::Click(GetDlgItem(h, IDC_SAVE)));
            EXPECT_EQ(questions, 1);
            const std::string replaced = ReadWholeFile(report);
            EXPECT_TRUE(EndsWith(replaced, "\nExchangeDN\r\n")) << replaced;
            driver.stop();
            EXPECT_TRUE(m_boxes.empty());
        });
}

} // namespace
