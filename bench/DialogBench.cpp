#include "bench/DialogBench.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qmbench
{

CString ResultText(std::size_t i)
{
    const std::string number = std::to_string(1000000 + i);
    std::u16string text = u"/o=Corp/ou=Exchange Administrative Group/cn=Recipients/cn=user";
    text.append(number.begin(), number.end());
    return CString(text.c_str());
}

bool CreateModeless(CDialog& dialog, UINT templateId, const char* program)
{
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    if (dialog.Create(templateId))
        return true;
    std::fprintf(stderr, "%s: the dialog could not be created\n", program);
    return false;
}

void CatchUpView(CListCtrl& list)
{
    CRect rect;
    list.GetItemRect(std::max(0, list.GetItemCount() - 1), &rect, LVIR_BOUNDS);
}

int RunDialogBench(int argc, char** argv, std::size_t* count, std::size_t minCount, int* rounds,
                   const bool* ok)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("WINPLAT_QUIET", "1", 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc > 1)
        *count = std::max<std::size_t>(minCount, std::strtoull(argv[1], nullptr, 10));
    if (argc > 2)
        *rounds = std::max(1, std::atoi(argv[2]));
    const int code = AfxWinMain(argc, argv);
    return code != 0 ? code : *ok ? 0 : 1;
}

} // namespace qmbench
