#include "platform/win/Unattended.h"

#include "platform/win/WinUser.h"

#include <atomic>
#include <mutex>

namespace winplat
{

namespace
{

struct UnattendedState
{
    std::mutex mutex; // held while a prompt is reported: one line at a time
    UnattendedReporter reporter;
    std::atomic<bool> on{false};
};

UnattendedState& State()
{
    static UnattendedState state;
    return state;
}

// What a user who only wants the box gone gives: never a yes to a question.
int DismissAnswer(unsigned type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

} // namespace

void SetUnattended(UnattendedReporter reporter)
{
    UnattendedState& s = State();
    std::lock_guard lock(s.mutex);
    s.on.store(static_cast<bool>(reporter), std::memory_order_release);
    s.reporter = std::move(reporter);
}

bool IsUnattended() noexcept
{
    return State().on.load(std::memory_order_acquire);
}

bool AnswerUnattended(UnattendedPrompt& prompt)
{
    UnattendedState& s = State();
    if (!s.on.load(std::memory_order_acquire))
        return false;
    switch (prompt.kind)
    {
    case UnattendedPrompt::Kind::Message:
        prompt.answer = DismissAnswer(prompt.type);
        break;
    case UnattendedPrompt::Kind::Dialog:
    case UnattendedPrompt::Kind::FileDialog:
        prompt.answer = IDCANCEL;
        break;
    }
    std::lock_guard lock(s.mutex);
    if (s.reporter)
    {
        try
        {
            s.reporter(prompt);
        }
        catch (...)
        {
            // A reporter that fails loses its line; the prompt is still answered.
        }
    }
    return true;
}

} // namespace winplat
