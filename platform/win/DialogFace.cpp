#include "platform/win/DialogFace.h"

#include "platform/base/Diagnostics.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace winplat
{

namespace
{

// Both measure 6 x 13 at 8 points (11 pixels) the way dialogs measure their font, as the dialog
// faces do (DejaVu Sans gives 7 x 13, Liberation Sans 6 x 12). Cantarell comes first: its text
// is the narrower, so labels sized snugly in the templates still fit on their line.
const char* const kBuiltInFamilies[] = {"Cantarell", "DejaVu Sans Condensed"};

// The same text still runs a little wider in these faces than in the system's dialog font (the
// About box's copyright line: 313 pixels in Cantarell where its label has 309). Drawn 2 % narrower
// the templates' snug texts keep to their line, and the base units stay 6 x 13.
constexpr int kDialogStretch = 98;

} // namespace

DialogFace DialogFace::FromConfig(const PlatformConfig& config)
{
    std::vector<QString> candidates;
    for (const std::string& family : config.GetAll("fonts", "dialog_face"))
        if (!family.empty())
            candidates.push_back(QString::fromStdString(family));
    if (!candidates.empty())
        return DialogFace(std::move(candidates), true);
    for (const char* family : kBuiltInFamilies)
        candidates.push_back(QString::fromLatin1(family));
    return DialogFace(std::move(candidates));
}

DialogFace::DialogFace(std::vector<QString> candidates, bool configured)
    : m_candidates(std::move(candidates)), m_configured(configured)
{
}

int DialogFace::StretchOf(const QString& family) noexcept
{
    for (const char* builtIn : kBuiltInFamilies)
        if (family == QLatin1String(builtIn))
            return kDialogStretch;
    return QFont::Unstretched;
}

bool DialogFace::IsDialogFace(std::u16string_view face) noexcept
{
    static constexpr std::u16string_view faces[] = {
        u"",         u"MS Shell Dlg",  u"MS Shell Dlg 2",
        u"Tahoma",   u"MS Sans Serif", u"Microsoft Sans Serif",
        u"Segoe UI", u"System"};
    return std::find(std::begin(faces), std::end(faces), face) != std::end(faces);
}

QString DialogFace::Family() const
{
    for (const QString& family : m_candidates)
        if (QFontDatabase::hasFamily(family))
            return family;
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (m_configured)
    {
        QStringList names;
        for (const QString& family : m_candidates)
            names.push_back(u'"' + family + u'"');
        Diagnose("fonts", "dialog_face",
                 QStringLiteral("%1 %2 not installed; dialogs use \"%3\" and may not match "
                                "their templates' sizes")
                     .arg(names.join(QStringLiteral(", ")),
                          m_candidates.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                          general)
                     .toStdString());
    }
    return general;
}

} // namespace winplat
