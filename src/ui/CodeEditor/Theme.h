#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QUuid>

namespace vorn {

// The editor's font and colours. Themes compare by identity, which every assignment renews,
// so a changed theme never equals the value it came from.
class Theme {
public:
    struct Colours {
        QColor text, comment, string, character, number, identifier, operator_, keyword, symbol,
            type, field, case_, background, currentLine, selection, cursor, invisibles;
    };

    Theme(bool isDark, QString fontName, double fontSize, Colours colours);

    QUuid id() const { return id_; }
    bool isDark() const { return isDark_; }
    const QString &fontName() const { return fontName_; }
    double fontSize() const { return fontSize_; }
    const Colours &colours() const { return colours_; }

    void setDark(bool dark) { isDark_ = dark; renew(); }
    void setFontName(QString name) { fontName_ = std::move(name); renew(); }
    void setFontSize(double size) { fontSize_ = size; renew(); }
    // Every colour assignment goes through here, so that it renews the id.
    template <typename Change>
    void changeColours(Change change) { change(colours_); renew(); }
    void setBackgroundColour(QColor colour) { colours_.background = colour; renew(); }

    // "SFMono-<Weight>" is the system fixed font of that weight; "SFMono" and any font the
    // system lacks is the system fixed font, regular.
    QFont font() const;

    static Theme &defaultDark();
    static Theme &defaultLight();

    // This theme for an appearance: the default colours of `dark` with this theme's font, and its
    // background where it replaced its default's (a host's transparent editor stays transparent).
    // Itself when it already is of that appearance.
    Theme resolvedFor(bool dark) const;

    friend bool operator==(const Theme &a, const Theme &b) { return a.id_ == b.id_; }

private:
    void renew() { id_ = QUuid::createUuid(); }

    QUuid id_ = QUuid::createUuid();
    bool isDark_;
    QString fontName_;
    double fontSize_;
    Colours colours_;
};

} // namespace vorn
