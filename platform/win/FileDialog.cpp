// The save and open dialogs on QFileDialog (Qt's own, the same on every desktop).
#include "platform/win/CommDlg.h"

#include "platform/win/AutomationInternal.h"
#include "platform/win/UiThread.h"
#include "platform/win/Unattended.h"
#include "platform/win/Window.h"
#include "platform/win/WindowRegistry.h"

#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace winplat
{

namespace
{

// "desc\0pattern\0desc\0pattern\0\0" as Qt name filters "desc (pattern)"; patterns gets each
// filter's own patterns.
QStringList FiltersOf(LPCWSTR filter, std::u16string* joined, QStringList* patternsOut)
{
    QStringList filters;
    if (filter == nullptr)
        return filters;
    for (LPCWSTR p = filter; *p != 0;)
    {
        const std::u16string description(p);
        p += description.size() + 1;
        const std::u16string pattern(p);
        p += pattern.size() + 1;
        *joined += description + u"|" + pattern + u"|";
        QString patterns = ToQ(pattern);
        patterns.replace(u';', u' ');
        *patternsOut << patterns;
        // A description that already names its patterns is shown as it is.
        filters << (ToQ(description).contains(patterns) ? ToQ(description)
                                                        : ToQ(description) + " (" + patterns + ")");
        if (pattern.empty())
            break;
    }
    return filters;
}

// The extension a filter gives a name typed without one: that of its first pattern, when it is
// a plain "*.ext"; else the dialog's default extension.
QString SuffixFor(const QStringList& patterns, int filter, const QString& defaultExtension)
{
    if (filter < 0 || filter >= patterns.size())
        return defaultExtension;
    const QString first = patterns[filter].section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QStringLiteral("*.")))
        return defaultExtension;
    const QString ext = first.mid(2);
    if (ext.isEmpty() || ext.contains(u'*') || ext.contains(u'?') || ext.contains(u'.'))
        return defaultExtension;
    return ext;
}

// What the caller's OPENFILENAME asks for, and the filter the user ends on.
struct FileDialogRequest
{
    automation::FileDialogRecord record;
    QStringList filters;
    QStringList patterns;
    int filterIndex = 0;
};

FileDialogRequest RequestOf(const OPENFILENAMEW& ofn, bool save)
{
    FileDialogRequest r;
    r.record.save = save;
    r.record.title = ofn.lpstrTitle ? ofn.lpstrTitle : u"";
    r.record.defaultExtension = ofn.lpstrDefExt ? ofn.lpstrDefExt : u"";
    r.record.initialFileName = ofn.lpstrFile;
    r.record.flags = ofn.Flags;
    r.filters = FiltersOf(ofn.lpstrFilter, &r.record.filter, &r.patterns);
    // nFilterIndex counts from 1; 0 means the first.
    r.filterIndex = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
    if (r.filterIndex >= r.filters.size())
        r.filterIndex = 0;
    return r;
}

void SetUp(QFileDialog& dialog, const OPENFILENAMEW& ofn, FileDialogRequest& r)
{
    const bool save = r.record.save;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(ofn.Flags & OFN_OVERWRITEPROMPT));
    if (!r.filters.isEmpty())
    {
        dialog.setNameFilters(r.filters);
        dialog.selectNameFilter(r.filters[r.filterIndex]);
    }
    // As the new-style dialog does, a name typed without an extension takes that of the
    // selected filter.
    const QString defaultExtension = ToQ(r.record.defaultExtension);
    dialog.setDefaultSuffix(SuffixFor(r.patterns, r.filterIndex, defaultExtension));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &r, defaultExtension](const QString& chosenFilter)
                     {
                         r.filterIndex = static_cast<int>(r.filters.indexOf(chosenFilter));
                         dialog.setDefaultSuffix(
                             SuffixFor(r.patterns, r.filterIndex, defaultExtension));
                     });
    if (ofn.lpstrInitialDir != nullptr)
        dialog.setDirectory(ToQ(ofn.lpstrInitialDir));
    if (!r.record.initialFileName.empty())
        dialog.selectFile(ToQ(r.record.initialFileName));
    dialog.setWindowModality(Qt::ApplicationModal);
}

// Shows the dialog and returns the path chosen, none on Cancel; user-interface thread.
std::optional<std::u16string> Ask(QFileDialog& dialog, const automation::FileDialogRecord& record)
{
    if (auto handler = automation::detail::FileDialogHandler())
    {
        // Shown, then answered as the user would: a path, or Cancel (empty).
        std::u16string chosen;
        QTimer::singleShot(0, &dialog,
                           [&, handler]
                           {
                               chosen = handler(record);
                               dialog.reject();
                           });
        dialog.exec();
        if (chosen.empty())
            return std::nullopt;
        return chosen;
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return FromQ(dialog.selectedFiles().front());
    return std::nullopt;
}

// Hands the chosen path back in the caller's structure.
BOOL Answer(OPENFILENAMEW& ofn, const std::u16string& chosen, const FileDialogRequest& r)
{
    if (!r.filters.isEmpty() && r.filterIndex >= 0)
        ofn.nFilterIndex = static_cast<DWORD>(r.filterIndex + 1);
    if (chosen.size() + 1 > ofn.nMaxFile)
        return FALSE; // the caller's buffer cannot hold the path
    std::copy(chosen.begin(), chosen.end(), ofn.lpstrFile);
    ofn.lpstrFile[chosen.size()] = 0;
    const size_t slash = chosen.find_last_of(u'/');
    const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = chosen.find_last_of(u'.');
    ofn.nFileOffset = static_cast<WORD>(nameStart);
    ofn.nFileExtension =
        static_cast<WORD>(dot == std::u16string::npos || dot < nameStart ? chosen.size() : dot + 1);
    return TRUE;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save)
{
    if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return FALSE;
    UnattendedPrompt prompt;
    prompt.kind = UnattendedPrompt::Kind::FileDialog;
    prompt.text = ofn->lpstrTitle ? ofn->lpstrTitle : u"";
    if (AnswerUnattended(prompt))
        return FALSE;
    FileDialogRequest request = RequestOf(*ofn, save);
    std::optional<std::u16string> chosen;
    UiThread::Invoke(
        [&]
        {
            QFileDialog dialog(OwnerWidgetFor(ofn->hwndOwner), ToQ(request.record.title));
            SetUp(dialog, *ofn, request);
            chosen = Ask(dialog, request.record);
        });
    if (!chosen)
        return FALSE;
    return Answer(*ofn, *chosen, request);
}

} // namespace

} // namespace winplat

BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn)
{
    return winplat::Run(lpofn, true);
}
BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn)
{
    return winplat::Run(lpofn, false);
}
