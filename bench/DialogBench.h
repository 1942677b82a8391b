// What the benchmarks of the main dialog's lists share: result texts as a scan lists them, views
// brought up to date, and the process set up and run as those benchmarks run.
#pragma once

#include "platform/afx/Afx.h"

#include <chrono>
#include <cstddef>

namespace qmbench
{

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The legacyExchangeDN of the i-th generated mailbox.
CString ResultText(std::size_t i);

// Sets up the common controls and creates the dialog from its template, modeless; a failure is
// said on standard error, in the program's name.
bool CreateModeless(CDialog& dialog, UINT templateId, const char* program);

// Brings the list's view up to date with its items, as the next paint would: asking for the last
// item's rectangle needs the view's layout of every row.
void CatchUpView(CListCtrl& list);

// Runs the application object as the dialog benchmarks run: UTF-8 text, the layer quiet,
// offscreen unless QT_QPA_PLATFORM says otherwise. The first argument, when given, replaces
// *count (at least minCount), the second *rounds (at least 1). The exit status: the
// application's, or 1 when it ran but *ok is false at the end.
int RunDialogBench(int argc, char** argv, std::size_t* count, std::size_t minCount, int* rounds,
                   const bool* ok);

} // namespace qmbench
