/*
 * Maps symbol names to the names of the icons drawn for them, in a table fixed at compile time. A
 * lookup goes through indexOf(), whose result is either a position in the table, where the icon
 * name can be read, or a negative value, for which the fallback name exists. Nothing here opens or
 * draws an icon, so a misspelt icon name still compiles in this header. The table is inline and
 * constexpr, so sources that include it share one copy and no start-up order has to be kept.
 */
#pragma once

#include <array>
#include <string_view>

namespace vorn::IconMap {

// One symbol name the screens use and the icon that draws it here.
struct Entry {
    // The lookup key, compared whole and with case, so "gear", "gearshape" and "gearshape.fill"
    // need a row each even though they share an icon. Both members are views that own no text; the
    // rows below point them at string literals, which last as long as the program.
    std::string_view symbol;
    // The bare file name, without folder or extension. Several symbols may share one icon:
    // "doc.plaintext", "doc.text", "doc.text.fill" and "text.document" all give "file-text". An
    // icon name therefore does not lead back to a single symbol, and a filled and an outlined
    // symbol can look the same.
    std::string_view icon;
};

// The symbol names of the platform's symbol set that the screens use, and the file of the
// embedded icon set (lucide-static, icons/<icon>.svg) drawn for each. Later screens add their
// names here; the build embeds exactly the icons listed, so keep one entry a line in this form.
inline constexpr std::array entries{
    Entry{"app.connected.to.app.below.fill", "workflow"},
    Entry{"arrow.2.circlepath", "repeat-2"},
    Entry{"arrow.clockwise", "rotate-cw"},
    Entry{"arrow.counterclockwise", "rotate-ccw"},
    Entry{"arrow.right.circle", "circle-arrow-right"},
    Entry{"arrow.triangle.2.circlepath", "refresh-cw"},
    Entry{"arrow.up", "arrow-up"},
    Entry{"arrow.up.arrow.down", "arrow-up-down"},
    Entry{"arrow.up.forward.square", "square-arrow-out-up-right"},
    Entry{"arrow.up.right", "arrow-up-right"},
    Entry{"barcode", "barcode"},
    Entry{"bolt.fill", "zap"},
    Entry{"bubble.fill", "message-circle"},
    Entry{"calendar", "calendar"},
    Entry{"chart.bar", "chart-column"},
    Entry{"chart.bar.fill", "chart-column-big"},
    Entry{"chart.bar.xaxis", "chart-no-axes-column"},
    Entry{"checkmark", "check"},
    Entry{"checkmark.circle", "circle-check"},
    Entry{"checkmark.circle.fill", "circle-check"},
    Entry{"chevron.compact.down", "chevron-down"},
    Entry{"chevron.down", "chevron-down"},
    Entry{"chevron.left", "chevron-left"},
    Entry{"chevron.left.forwardslash.chevron.right", "code-xml"},
    Entry{"chevron.right", "chevron-right"},
    Entry{"chevron.up", "chevron-up"},
    Entry{"chevron.up.chevron.down", "chevrons-up-down"},
    Entry{"clipboard", "clipboard"},
    Entry{"clock", "clock"},
    Entry{"clock.arrow.circlepath", "history"},
    Entry{"code", "code"},
    Entry{"cpu", "cpu"},
    Entry{"curlybraces", "braces"},
    Entry{"cylinder.fill", "cylinder"},
    Entry{"cylinder.split.1x2", "database"},
    Entry{"doc", "file"},
    Entry{"doc.on.clipboard", "clipboard-copy"},
    Entry{"doc.on.doc", "copy"},
    Entry{"doc.plaintext", "file-text"},
    Entry{"doc.text", "file-text"},
    Entry{"doc.text.fill", "file-text"},
    Entry{"dollarsign", "dollar-sign"},
    Entry{"ellipsis", "ellipsis"},
    Entry{"ellipsis.curlybraces", "braces"},
    Entry{"exclamationmark.bubble.fill", "message-square-warning"},
    Entry{"exclamationmark.circle", "circle-alert"},
    Entry{"exclamationmark.triangle", "triangle-alert"},
    Entry{"exclamationmark.triangle.fill", "triangle-alert"},
    Entry{"eye.fill", "eye"},
    Entry{"f.cursive", "square-function"},
    Entry{"folder", "folder"},
    Entry{"gear", "settings"},
    Entry{"gearshape", "settings"},
    Entry{"gearshape.fill", "settings"},
    Entry{"hammer", "hammer"},
    Entry{"hand.thumbsdown", "thumbs-down"},
    Entry{"hand.thumbsup", "thumbs-up"},
    Entry{"house.fill", "house"},
    Entry{"info.circle", "info"},
    Entry{"info.circle.fill", "info"},
    Entry{"internaldrive", "hard-drive"},
    Entry{"key.fill", "key-round"},
    Entry{"keyboard", "keyboard"},
    Entry{"lightbulb.fill", "lightbulb"},
    Entry{"line.3.horizontal", "menu"},
    Entry{"line.3.horizontal.decrease", "list-filter"},
    Entry{"line.horizontal.3", "menu"},
    Entry{"link", "link"},
    Entry{"list.bullet", "list"},
    Entry{"magnifyingglass", "search"},
    Entry{"message.fill", "message-square"},
    Entry{"minus", "minus"},
    Entry{"network.slash", "wifi-off"},
    Entry{"number", "hash"},
    Entry{"numbers.rectangle", "hash"},
    Entry{"pencil", "pencil"},
    Entry{"pencil.line", "pencil-line"},
    Entry{"person.crop.circle", "circle-user-round"},
    Entry{"play.fill", "play"},
    Entry{"plus", "plus"},
    Entry{"plus.circle", "circle-plus"},
    Entry{"questionmark.circle", "circle-help"},
    Entry{"questionmark.circle.fill", "circle-help"},
    Entry{"rectangle.3.group", "group"},
    Entry{"rectangle.and.text.magnifyingglass", "text-search"},
    Entry{"rectangle.connected.to.line.below", "rows-2"},
    Entry{"rectangle.expand.vertical", "unfold-vertical"},
    Entry{"rectangle.leftthird.inset.filled", "panel-left"},
    Entry{"server.rack", "server"},
    Entry{"sidebar.left", "panel-left"},
    Entry{"sidebar.right", "panel-right"},
    Entry{"slider.horizontal.3", "sliders-horizontal"},
    Entry{"sparkle.magnifyingglass", "scan-search"},
    Entry{"sparkles", "sparkles"},
    Entry{"square.and.arrow.up", "share"},
    Entry{"square.and.pencil", "square-pen"},
    Entry{"square.grid.2x2", "grid-2x2"},
    Entry{"square.grid.2x2.fill", "layout-grid"},
    Entry{"square.stack", "layers"},
    Entry{"square.stack.3d.up", "layers"},
    Entry{"stop.fill", "square"},
    Entry{"switch.2", "toggle-left"},
    Entry{"table", "table"},
    Entry{"tablecells", "sheet"},
    Entry{"tag", "tag"},
    Entry{"terminal", "square-terminal"},
    Entry{"text.append", "list-plus"},
    Entry{"text.below.photo", "gallery-vertical"},
    Entry{"text.document", "file-text"},
    Entry{"textformat", "type"},
    Entry{"textformat.alt", "baseline"},
    Entry{"trash", "trash-2"},
    Entry{"trash.slash", "trash"},
    Entry{"tray", "inbox"},
    Entry{"wand.and.stars", "wand-sparkles"},
    Entry{"xmark", "x"},
    Entry{"xmark.circle.fill", "circle-x"},
    Entry{"xmark.octagon.fill", "octagon-x"},
};

// Drawn in place of a name the table lacks.
inline constexpr std::string_view fallbackIcon = "square-dashed";

// The position of `symbol` in `entries`, or -1.
constexpr int indexOf(std::string_view symbol)
{
    // A plain scan from the front, which does not depend on the rows being sorted. Being
    // constexpr, it can also run in a constant expression, for example to check at compile time
    // that a literal name is listed.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first equal row wins, so a second row for the same symbol would never be reached.
        // "arrow.clockwise" is the third row and gives 2; "arrow" alone gives no match, as a
        // prefix is not enough.
        if (entries[i].symbol == symbol)
            return static_cast<int>(i);
    }
    // Test for this before indexing: converted to the array's unsigned index type, -1 becomes a
    // huge position far outside the table. Positions also shift when a row is inserted, so they
    // are no lasting identifiers.
    return -1;
}

} // namespace vorn::IconMap
