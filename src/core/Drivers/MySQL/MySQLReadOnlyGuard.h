#pragma once

#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QSet>
#include <QString>

#include <optional>

namespace vorn {

// Judges what a read-only run of text nobody typed here may not do: read by the splitter as the
// server reads it, the text itself and what the server runs past it, the definitions of the
// views and stored routines it reaches (a call, a view read, a CALL in a body), one level at a
// time. A finding throws the refusal the read-only paths give.
//
// The catalog is asked by the caller: question() is the SELECT for the names reached and not
// yet read (every cell hexed, columns in `columns`), and answer() takes its rows.
class MySQLReadOnlyGuard {
public:
    // The opening of each refusal: followed by what cannot be checked, or what would change the
    // session.
    struct Wording {
        QString cannotBeChecked;
        QString mayNotChangeSession;
    };
    static const Wording readOnlyQuery;
    static const Wording pageQuery;
    // The cells of a question's row.
    static constexpr unsigned columns = 6;

    MySQLReadOnlyGuard(MySQLServerKind server, Wording wording);

    // Refuses `text` for what it calls itself; `statement` goes with the error.
    void judge(const QString &text, std::optional<QString> statement) const;
    // Notes the names `text` may reach objects by, in the session's current database.
    void reach(const QString &text);
    // The catalog SELECT for what was reached and not yet asked; empty when nothing is left.
    QByteArray question();
    // Judges the definitions a question's rows hold (each as the hex of its text), and notes
    // what they reach in turn.
    void answer(const QList<QByteArrayList> &rows);

    // `expression` as a question's cell: the hex of its UTF-8 text, NULL for NULL, which reads
    // alike in every character set a session sends results in.
    static QByteArray hexed(const QByteArray &expression);
    static QByteArray unhexed(const QByteArray &cell);
    // Whether `row` is one of a question's, among others a SELECT of hexed cells shares.
    static bool isCatalogRow(const QByteArrayList &row);

private:
    void reachIn(const QString &text, const QString &schema);
    // Throws for the first thing `findings` refuse; `object` names the view or routine they
    // were found in, if any.
    void refuse(const MySQLReadFindings &findings, std::optional<QString> statement, const QString &object) const;

    MySQLServerKind server_;
    Wording wording_;
    // Schema (empty: the current database) to names not yet asked.
    QHash<QString, QStringList> routines_;
    QHash<QString, QStringList> relations_;
    // The names asked already, "r|schema|name" and "v|schema|name".
    QSet<QString> asked_;
    int levels_ = 0;
};

} // namespace vorn
