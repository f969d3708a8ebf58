#pragma once

#include "Shared/Symbol.h"

#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace vorn {

// The content of one outline row: an icon, a one-line title and, on the group row, a chevron.
// The outline paints thousands of rows, so a cell is a small value its row paints, not a widget;
// the owner changes only `showDisclosure`, `isExpanded` and the chevron's hidden state afterwards.
class SidebarRowCell {
public:
    SidebarRowCell(std::optional<Symbol> symbolName, QString title, bool isMuted, bool isGroupHeader);

    const std::optional<Symbol> &symbol() const { return symbol_; }
    const QString &title() const { return title_; }
    bool isMuted() const { return isMuted_; }
    bool isGroupHeader() const { return isGroupHeader_; }

    bool showDisclosure = false;
    bool isExpanded = false;
    bool isDisclosureHidden = true;

    // The chevron's symbol: down when expanded, right otherwise.
    Symbol disclosureSymbol() const { return disclosureSymbol_; }
    void updateDisclosureRotation();

    void paint(QPainter &painter, const QRect &bounds, bool dark) const;

private:
    std::optional<Symbol> symbol_;
    QString title_;
    bool isMuted_;
    bool isGroupHeader_;
    Symbol disclosureSymbol_ = Symbol("chevron.right");
};

} // namespace vorn
