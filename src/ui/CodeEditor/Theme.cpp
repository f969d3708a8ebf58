/*
 * Turns a theme's stored font name and size into a usable font, and derives the counterpart of a
 * theme for the other appearance. The two built-in themes are shared static objects, and
 * resolvedFor uses them twice: as the source of the new colours, and as the yardstick that tells a
 * replaced background from a stock one. Because equality looks at the id alone, a derived theme
 * gets a fresh id before it is handed out.
 */
#include "CodeEditor/Theme.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace vorn {

Theme::Theme(bool isDark, QString fontName, double fontSize, Colours colours)
    : isDark_(isDark), fontName_(std::move(fontName)), fontSize_(fontSize), colours_(std::move(colours))
{
}

QFont Theme::font() const
{
    auto fixed = [this](QFont::Weight weight) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(fontSize_ > 0 ? fontSize_ : 13);
        font.setWeight(weight);
        return font;
    };
    // The prefix includes the dash, so plain "SFMono" skips this branch and is looked up as a
    // family. "SFMono-Bold" leaves "Bold" and gives QFont::Bold; a suffix missing from the table
    // gives the regular weight.
    static const QString systemPrefix = QStringLiteral("SFMono-");
    if (fontName_.startsWith(systemPrefix)) {
        static const std::pair<const char *, QFont::Weight> weights[] = {
            {"UltraLight", QFont::ExtraLight}, {"Thin", QFont::Thin}, {"Light", QFont::Light},
            {"Regular", QFont::Normal}, {"Medium", QFont::Medium}, {"Semibold", QFont::DemiBold},
            {"Bold", QFont::Bold}, {"Heavy", QFont::ExtraBold}, {"Black", QFont::Black}};
        const QString rest = fontName_.mid(systemPrefix.size());
        for (const auto &[name, weight] : weights)
            if (rest == QLatin1String(name))
                return fixed(weight);
        return fixed(QFont::Normal);
    }
    if (QFontDatabase::hasFamily(fontName_)) {
        QFont font(fontName_);
        font.setPointSizeF(fontSize_ > 0 ? fontSize_ : 13);
        return font;
    }
    return fixed(QFont::Normal);
}

Theme Theme::resolvedFor(bool dark) const
{
    if (dark == isDark_)
        return *this;
    Theme theme = dark ? defaultDark() : defaultLight();
    theme.fontName_ = fontName_;
    theme.fontSize_ = fontSize_;
    // The comparison is with the default of this theme's own appearance, not of the requested one,
    // so a stock dark background is not carried into a light theme.
    const Theme &ownDefault = isDark_ ? defaultDark() : defaultLight();
    if (colours_.background != ownDefault.colours_.background)
        theme.colours_.background = colours_.background;
    // The copy still has the default's id, and without a new one it would compare equal to that
    // default whatever its font.
    theme.renew();
    return theme;
}

namespace {
QColor rgba(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
} // namespace

Theme &Theme::defaultDark()
{
    // The colours are positional and must follow the field order of Colours.
    static Theme theme(true, QStringLiteral("SFMono"), 13,
                       {rgba(0.92, 0.92, 0.95), rgba(0.55, 0.6, 0.65), rgba(1, 0.65, 0.31), rgba(0.95, 0.85, 0.46),
                        rgba(0.86, 0.75, 0.47), rgba(0.45, 0.92, 0.76), rgba(0.7, 1, 0.88), rgba(1, 0.44, 0.58),
                        rgba(0.8, 0.8, 0.83), rgba(0.4, 0.85, 1), rgba(0.74, 0.53, 1), rgba(0.9, 0.76, 1),
                        // the control background of a dark appearance, translucent
                        rgba(0.118, 0.118, 0.118, 0.3), rgba(0, 0, 0, 0.3), rgba(0.3, 0.36, 0.45, 0.5),
                        rgba(1, 1, 1), rgba(0.4, 0.45, 0.5)});
    return theme;
}

Theme &Theme::defaultLight()
{
    static Theme theme(false, QStringLiteral("SFMono"), 13,
                       {rgba(0.15, 0.15, 0.15), rgba(0.45, 0.5, 0.55), rgba(0.76, 0.24, 0.16), rgba(0.14, 0.19, 0.81),
                        rgba(0, 0.05, 1), rgba(0.23, 0.5, 0.54), rgba(0.18, 0.05, 0.43), rgba(0.63, 0.28, 0.62),
                        rgba(0.24, 0.13, 0.48), rgba(0.04, 0.29, 0.46), rgba(0.36, 0.15, 0.6), rgba(0.18, 0.05, 0.43),
                        rgba(1, 1, 1), rgba(0.93, 0.96, 1), rgba(0.73, 0.84, 0.99), rgba(0, 0, 0),
                        rgba(0.84, 0.84, 0.84)});
    return theme;
}

} // namespace vorn
