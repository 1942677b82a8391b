// Running without anyone at the screen: a scheduled job, a service, a run under cron.
//
// In this mode the layer shows no window and never opens a display. A message box or a modal
// dialog that the program asks for is handed to the process's reporter (which writes it to a
// log or to standard error) and answered at once the way a user who dismisses it would:
// a message box with Cancel where it has one, else No, else Abort, else OK; a modal dialog with
// IDCANCEL; a file dialog as cancelled. The program itself runs unchanged.
#pragma once

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>

namespace winplat
{

struct UnattendedPrompt
{
    enum class Kind
    {
        Message, // a message box
        Dialog,
        FileDialog,
    };
    Kind kind = Kind::Message;
    std::u16string text;     // a message box's text, a file dialog's title
    std::u16string caption;  // a message box's caption
    unsigned type = 0;       // a message box's MB_* style bits
    unsigned templateId = 0; // a dialog's template
    int answer = 0;          // the button or result it is answered with
};

using UnattendedReporter = std::function<void(const UnattendedPrompt&)>;

// Enters the mode (a non-empty reporter) or leaves it (an empty one). Called from any thread;
// the reporter is called on the thread that asked for the prompt, one prompt at a time.
void SetUnattended(UnattendedReporter reporter);
[[nodiscard]] bool IsUnattended() noexcept;

// For the layer's prompts: reports the prompt and returns its answer when the process runs
// unattended (true), or returns false and leaves the prompt to be shown.
bool AnswerUnattended(UnattendedPrompt& prompt);

} // namespace winplat
