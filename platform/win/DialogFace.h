// The installed family that stands for the faces dialog templates name ("MS Shell Dlg" and the
// other faces of the system's dialogs). Templates are laid out in dialog units, so the family
// has to give the base units those faces give (6 x 13 pixels at 8 points, 96 dpi): the first
// installed family of the platform configuration's [fonts] dialog_face lines, else of the
// built-in list. When none is installed, the desktop's general font: dialogs still lay out,
// only not at the size their templates mean (and configured families that are all missing get
// a diagnostic line, as a configuration mistake).
#pragma once

#include "platform/base/PlatformConfig.h"

#include <QString>

#include <string_view>
#include <vector>

namespace winplat
{

class DialogFace final
{
public:
    // The families the configuration names, one dialog_face line each in order of preference;
    // the built-in ones when it names none.
    static DialogFace FromConfig(const PlatformConfig& config);
    // configured: the candidates come from the configuration, so their absence is reported.
    explicit DialogFace(std::vector<QString> candidates, bool configured = false);

    // Whether a face a program names stands for the system's dialog font.
    static bool IsDialogFace(std::u16string_view face) noexcept;
    // The family to draw a dialog face with: the first installed candidate, else the desktop's
    // general font.
    QString Family() const;

    // The width, in QFont's stretch percent, to draw FAMILY at: the built-in families a little
    // condensed, any other as it is.
    static int StretchOf(const QString& family) noexcept;

    const std::vector<QString>& Candidates() const noexcept { return m_candidates; }

private:
    std::vector<QString> m_candidates;
    bool m_configured = false;
};

} // namespace winplat
