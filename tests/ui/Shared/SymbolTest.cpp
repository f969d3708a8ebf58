/*
 * Checks the icon table against the embedded SVG files, the drawing code and the sources that name
 * symbols. One test follows each table entry from its name to a Symbol, a resource path and a
 * pixmap, whose pixels are then counted by hue. Others draw a name that has no entry and resolve
 * names given as constants. The last test scans the source tree for literal names, so the sources
 * must be on disk when the tests run.
 */
#include "support/TestPaths.h"
#include "Shared/Symbol.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Counts pixels whose colour is `tint` (any alpha) and pixels of another hue.
struct Coverage {
    int tinted = 0;
    int other = 0;
};

Coverage coverage(const QImage &image, const QColor &tint)
{
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint edge pixels are skipped: at low alpha a premultiplied colour keeps few
            // distinct levels, so its hue can't be judged.
            if (pixel.alpha() < 128)
                continue;
            // A difference of 2 per channel absorbs the rounding of premultiplied colour converted
            // back. For a red of 200, 198 to 202 still matches.
            const bool same = std::abs(pixel.red() - tint.red()) <= 2 &&
                              std::abs(pixel.green() - tint.green()) <= 2 &&
                              std::abs(pixel.blue() - tint.blue()) <= 2;
            (same ? result.tinted : result.other)++;
        }
    }
    return result;
}

TEST(Symbol, EveryMappedIconIsEmbeddedAndDrawsInItsTint)
{
    const QColor tint(200, 30, 90);
    for (const IconMap::Entry &entry : IconMap::entries) {
        const QString name = QString::fromLatin1(entry.symbol.data(), qsizetype(entry.symbol.size()));
        const std::optional<Symbol> symbol = Symbol::named(name);
        // Has to be an assertion that ends the test, since the optional is dereferenced right
        // after it.
        ASSERT_TRUE(symbol) << name.toStdString();
        EXPECT_EQ(symbol->name(), name);
        ASSERT_TRUE(QFile::exists(symbol->resourcePath())) << symbol->resourcePath().toStdString();
        const QImage image = symbol->pixmap(QSize(24, 24), tint).toImage();
        const Coverage drawn = coverage(image, tint);
        EXPECT_GT(drawn.tinted, 10) << name.toStdString();
        EXPECT_EQ(drawn.other, 0) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(IconMap::fallbackIcon.data()))));
}

TEST(Symbol, AnUnmappedNameDrawsTheFallbackAndIsNoSymbol)
{
    EXPECT_FALSE(Symbol::named(u"no.such.symbol"));
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawSymbol(painter, QRectF(0, 0, 16, 16), u"no.such.symbol", Qt::red);
    painter.end();
    EXPECT_GT(coverage(image, Qt::red).tinted, 4);
}

TEST(Symbol, CompileTimeNamesResolve)
{
    constexpr Symbol plus("plus");
    EXPECT_EQ(plus.name(), QStringLiteral("plus"));
    EXPECT_EQ(Symbol("sidebar.left").resourcePath(), QStringLiteral(":/icons/panel-left.svg"));
    EXPECT_TRUE(Symbol::named(u"xmark") == Symbol("xmark"));
}

// Names handed over at run time escape the compile-time check; every literal one in the
// sources must be in the table all the same.
TEST(Symbol, EveryNameWrittenInTheSourcesIsMapped)
{
    // Matches a call's opening bracket, then lazily skips to the first string literal and captures
    // its text. Excluding semicolons, quotes and braces from the skipped part keeps the match
    // inside one statement, though it may run over several lines. In the third sample it skips
    // "painter, rect, " and captures "plus".
    const QRegularExpression use(QStringLiteral(
        R"re((?:Symbol::named|drawSymbol|Symbol)\s*[({][^;"{}]*?(?:QStringLiteral\(|u|QLatin1String\()?"([^"]+)")re"));
    // The pattern finds the three forms of a literal name.
    for (const char *sample : {"Symbol(\"plus\")", "Symbol::named(u\"plus\")",
                               "drawSymbol(painter, rect, QStringLiteral(\"plus\"), tint)"})
        ASSERT_EQ(use.match(QString::fromLatin1(sample)).captured(1), QStringLiteral("plus")) << sample;
    // A set, so a name missing several times in one file is reported once.
    QSet<QString> missing;
    QDirIterator files(vorn::test::sourcePath(QStringLiteral("/src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = use.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            // A negative index means that the table has no such name.
            if (IconMap::indexOf(name.toStdString()) < 0)
                missing.insert(name + QStringLiteral(" in ") + file.fileName());
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << QStringList(missing.values()).join(u'\n').toStdString();
}

} // namespace
} // namespace vorn
