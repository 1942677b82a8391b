// Fonts: dialog fonts at the screen's resolution, LOGFONT both ways, and text measured with
// a device context's font.
#include "platform/win/GdiObjects.h"

#include "platform/base/PlatformConfig.h"
#include "platform/win/DialogFace.h"
#include "platform/win/Window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace winplat
{

namespace
{

int ScreenDpi()
{
    if (QGuiApplication::primaryScreen() != nullptr)
        return static_cast<int>(
            std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    return 96;
}

// Read each time, so a change to the configuration reaches the next font made.
QString FamilyOf(std::u16string_view face)
{
    if (!DialogFace::IsDialogFace(face))
        return ToQ(face);
    return DialogFace::FromConfig(*PlatformConfig::Current()).Family();
}

} // namespace

std::shared_ptr<FontObject> MakeFontObject(const QFont& font)
{
    auto f = std::make_shared<FontObject>();
    f->font = font;
    f->logFont = LogFontFromFont(font);
    return f;
}

std::optional<QFont> FontOf(HFONT h)
{
    if (auto f = FontObjectOf(h))
        return f->font;
    return std::nullopt;
}

HFONT AddFont(const QFont& font)
{
    return GdiTable().Add<HFONT>(MakeFontObject(font));
}

QFont DialogFont(std::u16string_view face, int pointSize)
{
    // A dialog font is measured in whole pixels, as the screen gives it.
    LOGFONTW lf{};
    lf.lfHeight = -static_cast<LONG>(std::lround(pointSize * ScreenDpi() / 72.0));
    lf.lfWeight = FW_NORMAL;
    const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), n, lf.lfFaceName);
    return FontFromLogFont(lf);
}

QFont FontFromLogFont(const LOGFONTW& lf)
{
    std::u16string_view face(lf.lfFaceName);
    face = face.substr(0, std::min<size_t>(face.find(u'\0'), LF_FACESIZE));
    const QString family = FamilyOf(face);
    QFont font(family);
    // Also for a font made again from a dialog font's LOGFONT, which names the family itself.
    font.setStretch(DialogFace::StretchOf(family));
    if (lf.lfHeight < 0)
        font.setPixelSize(static_cast<int>(-lf.lfHeight));
    else if (lf.lfHeight > 0)
        font.setPixelSize(std::max(1, static_cast<int>(lf.lfHeight * 0.85)));
    else
        font.setPixelSize(static_cast<int>(std::lround(8 * ScreenDpi() / 72.0)));
    font.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

LOGFONTW LogFontFromFont(const QFont& font)
{
    LOGFONTW lf{};
    const int px = font.pixelSize() > 0
                       ? font.pixelSize()
                       : static_cast<int>(std::lround(font.pointSizeF() * ScreenDpi() / 72.0));
    lf.lfHeight = -px;
    lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const std::u16string face = FromQ(font.family());
    const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), n, lf.lfFaceName);
    return lf;
}

} // namespace winplat

using namespace winplat;

HFONT CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (lplf == nullptr)
        return nullptr;
    auto f = std::make_shared<FontObject>();
    f->logFont = *lplf;
    f->font = FontFromLogFont(*lplf);
    return GdiTable().Add<HFONT>(f);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
    auto dc = DeviceContextOf(hdc);
    if (!dc || psizl == nullptr || c < 0 || (c > 0 && lpString == nullptr))
        return FALSE;
    const QFontMetrics fm(FontOfDc(*dc));
    psizl->cx = fm.horizontalAdvance(
        ToQ(std::u16string_view(lpString ? lpString : u"", static_cast<size_t>(c))));
    psizl->cy = fm.height();
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm)
{
    auto dc = DeviceContextOf(hdc);
    if (!dc || lptm == nullptr)
        return FALSE;
    const QFontMetrics fm(FontOfDc(*dc));
    *lptm = {};
    lptm->tmHeight = fm.height();
    lptm->tmAscent = fm.ascent();
    lptm->tmDescent = fm.descent();
    lptm->tmAveCharWidth = fm.averageCharWidth();
    lptm->tmMaxCharWidth = fm.maxWidth();
    lptm->tmWeight = FontOfDc(*dc).bold() ? FW_BOLD : FW_NORMAL;
    return TRUE;
}
