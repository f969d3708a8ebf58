#pragma once

#include "Models/TabType.h"

#include <QFont>
#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace vorn {

class Connection;
class ConnectionInstance;
class Notebook;

// One entry of the status-bar menu: a connection open in a window, a saved connection opened
// recently, or a notebook open in a window. Holds the live object and reads it on every call.
class MenuBarWorkspaceItem {
public:
    enum class Kind { openConnection, recentConnection, notebook };

    // The widths both lines are cut to.
    static constexpr qreal maxLineWidth = 200;

    MenuBarWorkspaceItem() = default;
    static MenuBarWorkspaceItem openConnection(std::shared_ptr<ConnectionInstance> instance);
    static MenuBarWorkspaceItem recentConnection(std::shared_ptr<Connection> connection);
    static MenuBarWorkspaceItem notebook(std::shared_ptr<Notebook> notebook);

    Kind kind() const { return kind_; }
    bool isValid() const { return !std::holds_alternative<std::monostate>(record_); }
    std::shared_ptr<ConnectionInstance> instance() const;
    std::shared_ptr<Connection> connection() const;
    std::shared_ptr<Notebook> notebookRecord() const;

    QString title() const;
    QString subtitle() const;
    // "oc-" + instance id, "rc-" + keychain id, or "n-" + notebook id: one entry per identity.
    QString openIdentity() const;
    // "c-" + keychain id for both connection kinds, so an open connection hides its recent entry.
    std::optional<QString> connectionRecencyIdentity() const;
    // Whether a window showing `tabType` shows this workspace.
    bool matches(const std::optional<TabType> &tabType) const;

    // "ID: " + host for a Convex connection with a host, else the masked address, else the
    // environment's label, else the engine's name.
    static QString connectionSubtitle(const Connection &connection);
    // Title and subtitle, each cut to maxLineWidth in its font, on one line: the label hosts
    // that show plain text get.
    QString menuLabel(const QFont &titleFont, const QFont &subtitleFont) const;

private:
    using Record = std::variant<std::monostate, std::shared_ptr<ConnectionInstance>, std::shared_ptr<Connection>,
                                std::shared_ptr<Notebook>>;
    MenuBarWorkspaceItem(Kind kind, Record record) : kind_(kind), record_(std::move(record)) {}

    Kind kind_ = Kind::recentConnection;
    Record record_;
};

// The rendered width of `text` in `font`.
qreal textWidth(const QString &text, const QFont &font);
// `text` when it fits `maxWidth` in `font`; else its beginning and end around "…", cut between
// grapheme clusters; "…" alone when not even one of each fits.
QString truncatedToFit(const QString &text, qreal maxWidth, const QFont &font);

} // namespace vorn

Q_DECLARE_METATYPE(vorn::MenuBarWorkspaceItem)
