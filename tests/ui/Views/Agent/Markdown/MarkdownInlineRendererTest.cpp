/*
 * Tests how inline Markdown becomes styled text, and how the text field lays it out, selects it,
 * copies it and opens its links. The renderer tests turn the resulting format ranges into a short
 * tagged string, so that one table row can state both the visible text and its styling. The field
 * tests feed the same rendered text to a shown widget, turn document positions into points and
 * send real mouse and key events there. Positions count visible characters, since the markers that
 * took effect are gone from the text. The link test routes URL schemes to a recorder for its
 * duration, because those handlers are process-wide.
 */
#include "Views/Agent/Markdown/MarkdownInlineRenderer.h"
#include "Views/Agent/Markdown/MarkdownTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {
namespace {

QFont baseFont()
{
    // Size and weight are fixed so that the expected numbers below do not follow the desktop's
    // settings; the family still does.
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    font.setWeight(QFont::Normal);
    return font;
}

AttributedText render(const QString &text)
{
    return MarkdownInlineRenderer::render(text, baseFont(), Qt::black);
}

// The visible text with each styled run marked: b bold, i italic, I bold-italic, s struck,
// l link, c code chip ("[c:code]").
QString describe(const AttributedText &text)
{
    QString out;
    // Only text covered by a range is copied, so a gap between ranges would show up as missing
    // characters.
    for (const auto &range : text.formats) {
        const QString part = text.string.mid(range.start, range.length);
        const QTextCharFormat &f = range.format;
        // A chip is a single placeholder character in the string, so its code has to be read from
        // the format's property. This comes first because the style tags do not apply to it.
        if (f.objectType() == InlineCodeAttachmentCell::objectType) {
            out += QStringLiteral("[c:") + f.property(InlineCodeAttachmentCell::textProperty).toString() + u']';
            continue;
        }
        QString tag;
        if (f.fontUnderline())
            tag += u'l';
        // Both together must be tested first, or bold italic text would be tagged as merely bold.
        if (f.font().bold() && f.font().italic())
            tag += u'I';
        else if (f.font().bold())
            tag += u'b';
        else if (f.font().italic())
            tag += u'i';
        if (f.fontStrikeOut())
            tag += u's';
        out += tag.isEmpty() ? part : u'[' + tag + u':' + part + u']';
    }
    return out;
}

TEST(MarkdownInlineRenderer, PlainTextKeepsBaseAttributesAndLineSpacing)
{
    const AttributedText text = render(QStringLiteral("no markers here"));
    EXPECT_EQ(text.string, QStringLiteral("no markers here"));
    ASSERT_EQ(text.formats.size(), 1);
    EXPECT_EQ(text.formats[0].format.font().pointSizeF(), 13);
    EXPECT_FALSE(text.formats[0].format.font().bold());
    EXPECT_EQ(text.lineSpacing, 6);
}

TEST(MarkdownInlineRenderer, AppliesPatternsInPrecedenceOrder)
{
    // A match that overlaps text an earlier pattern took is dropped whole, and its markers stay
    // visible. In "x ~~*y*~~" the italic takes *y* first, so the strikethrough around it no longer
    // applies and its tildes remain.
    const std::pair<const char *, const char *> cases[] = {
        {"***both***", "[I:both]"},
        {"**bold**", "[b:bold]"},
        {"*it*", "[i:it]"},
        {"a **b* c", "a **b* c"},                     // a single star beside another is no italic
        {"~~gone~~", "[s:gone]"},
        {"*a\nb*", "*a\nb*"},                         // emphasis never spans a line break
        {"`a\nb`", "[c:a\nb]"},                       // code may
        {"**a `code` b**", "[b:a `code` b]"},         // code inside bold keeps its backticks
        {"`**x**`", "`[b:x]`"},                       // emphasis inside code wins; backticks stay
        {"[**x** `y`](https://a.example)", "[l:**x** `y`]"},  // links win over everything inside
        {"**a**`b`", "[b:a][c:b]"},                   // adjacent spans both styled
        {"``", "``"},
        {"x ~~*y*~~", "x ~~[i:y]~~"},                 // italic before strikethrough
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(describe(render(QString::fromUtf8(input))), QString::fromUtf8(expected)) << input;
}

// Runs of markers, which take the most matches to settle: each pattern still takes only what
// no earlier one took.
TEST(MarkdownInlineRenderer, SettlesRunsOfMarkers)
{
    // The shortest struck match is five tildes, two on each side of one, so twelve give two
    // matches and leave two, and thirteen leave three. Bold italic needs seven stars: thirteen
    // give one match and six plain stars, fourteen give two.
    const std::pair<const char *, const char *> cases[] = {
        {"~~~~~~~~~~~~", "[s:~][s:~]~~"},
        {"~~~~~~~~~~~~~", "[s:~][s:~]~~~"},
        {"*************", "[I:*]******"},
        {"**************", "[I:*][I:*]"},
        {"**** *** ** * ***", "[I:* ] [b: * ]*"},
        {"~~a~~~~b~~ ~~~ ~~", "[s:a][s:b] [s:~ ]"},
        {"***a** b* ~~c~~~ `d`~~ **e***", "[I:a** b* ~~c~~~ `d`~~ **e]"},
        {"*a* *b* **c** ***d*** ~~e~~ `f` [g](https://h.example) *i **j** k*",
         "[i:a] [i:b] [b:c] [I:d] [s:e] [c:f] [l:g] *i [b:j] k*"},
        {"[a](https://b.example)**[c](https://d.example)**`e`~~f~~", "[l:a]**[l:c]**[c:e][s:f]"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(describe(render(QString::fromUtf8(input))), QString::fromUtf8(expected)) << input;
}

TEST(MarkdownInlineRenderer, GivesLinksATargetOnlyForWebAndMailURLs)
{
    // An empty second value means that the link gets no target. It is still underlined like a
    // link, but it is not an anchor.
    const std::pair<const char *, const char *> cases[] = {
        {"[site](https://example.com/a?b=1)", "https://example.com/a?b=1"},
        {"[site](http://example.com)", "http://example.com"},
        {"[mail](mailto:someone@example.com)", "mailto:someone@example.com"},
        {"[secret](file:///etc/passwd)", ""},
        {"[sign in](vorn://auth?code=abc)", ""},
        {"[run](javascript:alert(1)x)", ""},
        {"[bad](ht tp://x y)", ""},
    };
    for (const auto &[input, href] : cases) {
        const AttributedText text = render(QString::fromUtf8(input));
        // The label's first character is at 0, as the opening bracket is not part of the rendered
        // text.
        const QTextCharFormat link = text.formatAt(0);
        EXPECT_TRUE(link.fontUnderline()) << input;
        EXPECT_EQ(link.isAnchor(), *href != 0) << input;
        EXPECT_EQ(link.anchorHref(), QString::fromUtf8(href)) << input;
    }
}

TEST(MarkdownInlineRenderer, SizesTheCodeChipFromTheCodeFont)
{
    const AttributedText text = render(QStringLiteral("run `SELECT 1` now"));
    EXPECT_EQ(text.string, QStringLiteral("run ") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral(" now"));
    // "run " fills positions 0 to 3, so the chip is the one character at 4, however long its code
    // is.
    const QTextCharFormat chip = text.formatAt(4);
    const QFont code = chip.property(InlineCodeAttachmentCell::codeFontProperty).value<QFont>();
    EXPECT_EQ(code.pointSizeF(), 12);
    EXPECT_EQ(code.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const QSizeF size = InlineCodeAttachmentCell::cellSize(QStringLiteral("SELECT 1"), code, baseFont());
    // The width is the code's advance rounded up, plus 10. The height comes from the surrounding
    // text's font instead, so chips with different code are equally tall on a line.
    EXPECT_EQ(size.width(), std::ceil(QFontMetricsF(code).horizontalAdvance(QStringLiteral("SELECT 1"))) + 10);
    const QFontMetricsF line(baseFont());
    EXPECT_EQ(size.height(), std::ceil(line.ascent() + line.descent() + 3));
}

TEST(MarkdownTextField, DrawsCodeChipsAsDocumentObjects)
{
    QWidget window;
    auto *field = new MarkdownTextField(&window);
    field->setAttributedText(render(QStringLiteral("a `SELECT 1` b")));
    window.resize(300, 60);
    field->setGeometry(0, 0, 300, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *layout = field->document()->documentLayout();
    // The document layout asks this handler for the size and the drawing of the chip's character.
    ASSERT_NE(layout->handlerForObject(InlineCodeAttachmentCell::objectType), nullptr);
    // The chip's character is laid out as wide as the chip, not as a glyph.
    QTextCursor cursor(field->document());
    // "a " takes two characters, so the chip lies between positions 2 and 3, and the distance
    // between the cursor's two left edges is its laid-out width.
    cursor.setPosition(2);
    const int before = field->cursorRect(cursor).left();
    cursor.setPosition(3);
    const int after = field->cursorRect(cursor).left();
    const QTextCharFormat chip = render(QStringLiteral("a `SELECT 1` b")).formatAt(2);
    const QSizeF size = InlineCodeAttachmentCell::cellSize(QStringLiteral("SELECT 1"),
        chip.property(InlineCodeAttachmentCell::codeFontProperty).value<QFont>(), baseFont());
    // Cursor rectangles are in whole pixels, hence the slack of one.
    EXPECT_NEAR(after - before, size.width(), 1);
    // Grabbing paints the window, which runs the chip's drawing code too.
    EXPECT_FALSE(window.grab().isNull());
}

// Text is selected by dragging, by a double click on a word and by the keyboard, and Ctrl+C
// copies exactly what is selected, soft line breaks as new lines.
TEST(MarkdownTextField, SelectsByMouseAndKeyboardAndCopiesTheSelection)
{
    MarkdownTextField field;
    field.setAttributedText(render(QStringLiteral("alpha **beta** gamma\ndelta")));
    field.resize(300, 80);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    // Turns a document position into a point in the field. In "alpha beta gamma", beta runs from 6
    // to 10 and gamma from 11 to 16.
    const auto at = [&](int position) {
        QTextCursor cursor(field.document());
        cursor.setPosition(position);
        return field.cursorRect(cursor).center();
    };
    QTest::mousePress(&field, Qt::LeftButton, {}, at(0));
    // A move has no button of its own, so the event names the left one as held; that is what makes
    // it a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(at(10)), field.mapToGlobal(QPointF(at(10))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &drag);
    QTest::mouseRelease(&field, Qt::LeftButton, {}, at(10));
    EXPECT_EQ(field.selectedText(), QStringLiteral("alpha beta"));

    QTest::mouseDClick(&field, Qt::LeftButton, {}, at(13));
    EXPECT_EQ(field.selectedText(), QStringLiteral("gamma"));
    // The word already ends its line, so End adds nothing. The first Right then takes in the line
    // break and the second the "d".
    QTest::keyClick(&field, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&field, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&field, Qt::Key_Right, Qt::ShiftModifier);
    // A different text first, so that a copy which did nothing could not pass.
    QApplication::clipboard()->setText(QStringLiteral("stale"));
    QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("gamma\nd"));

    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field.selectedText(), QStringLiteral("alpha beta gamma\ndelta"));
}

// Records the URLs the desktop is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by its name through the meta-object system, so it has to stay a slot that takes one
    // QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

TEST(MarkdownTextField, OpensOnlyWebLinksWhenClicked)
{
    // Must outlive the handlers registered below, which call into it.
    UrlRecorder recorder;
    // The schemes that must not open are registered as well, so that a wrong opening would be
    // recorded here.
    for (const char *scheme : {"https", "file", "vorn"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");

    for (const char *markdown : {"[go](https://example.com) x", "[go](file:///etc/passwd) x", "[go](vorn://auth?code=1) x"}) {
        MarkdownTextField field;
        field.setAttributedText(render(QString::fromUtf8(markdown)));
        field.resize(300, 60);
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        QTextCursor cursor(field.document());
        cursor.setPosition(1);
        // Position 1 lies between the two letters of "go", so the click lands on the link and not
        // on the plain "x".
        const QPoint point = field.cursorRect(cursor).center();
        QTest::mouseClick(&field, Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
    }
    for (const char *scheme : {"https", "file", "vorn"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // Exactly one entry: the web link opened once, and the other two clicks opened nothing.
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com"))});
}

} // namespace
} // namespace vorn

#include "MarkdownInlineRendererTest.moc"
