#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// The server a text is read for: what a version comment ("/*!50700 ... */", "/*M!100500 ... */")
// holds depends on the server's flavour and version. Unknown, no version comment can be read
// for sure.
struct MySQLServerKind {
    enum class Flavour { unknown, mariaDB, mySQL };
    Flavour flavour = Flavour::unknown;
    // As the server's lexer compares it: major * 10000 + minor * 100 + patch.
    unsigned long version = 0;

    bool isMariaDB() const { return flavour == Flavour::mariaDB; }
    bool isKnown() const { return flavour != Flavour::unknown && version > 0; }
    friend bool operator==(const MySQLServerKind &, const MySQLServerKind &) = default;
};

// The texts below are read as the server's lexer reads them (utf8mb4 connection):
// - "#", and "--" followed by an ASCII blank or control character (0x00-0x20, 0x7F) or the
//   end, open a comment that ends before the next line feed or NUL; "--" before anything else
//   (a character from U+0080 up among them) is two minus signs.
// - Every character from U+0080 up belongs to a name; only ASCII blanks separate words.
// - "/*!" followed by five ASCII digits is a version comment; on MariaDB a sixth digit belongs
//   to the version too, and "/*M!" opens one as well. Its inside runs as code when the version
//   is at most the server's (on MariaDB, "/*!50700" to "/*!99999" never do); otherwise the
//   whole comment is skipped, up to the first "*/" after at most one nested "/* */". Without
//   a version ("/*!", "/*M!", fewer than five digits) the inside always runs, digits included.
//   Code run from one ends at the first "*/" outside strings and comments, also when another
//   run comment opened inside it. MySQL has no "/*M!": it is an ordinary comment there.

// How a session reads quotes, as its sql_mode has it: under NO_BACKSLASH_ESCAPES a backslash is
// an ordinary character, and under ANSI_QUOTES "..." holds a name, where it never escapes.
struct MySQLQuoting {
    bool backslashEscapes = true;
    bool ansiQuotes = false;

    // Of a sql_mode as the server shows it (a list of modes, ANSI and the like spelled out).
    static MySQLQuoting ofSQLMode(QStringView sqlMode);
    friend bool operator==(const MySQLQuoting &, const MySQLQuoting &) = default;
};

// Cuts a script into its statements at semicolons outside quotes ('...', "..." with doubled
// quotes and, as `quoting` has it, backslash escapes), backtick names, comments and code run
// from a version comment. Each piece is trimmed of ASCII blanks, without its semicolon; pieces
// that hold only comments or blanks are dropped. A version comment that `server` cannot settle
// is read as code.
QStringList splitMySQLStatements(const QString &text, const MySQLServerKind &server = {},
                                 const MySQLQuoting &quoting = {});
// Where in `text` the semicolons stand that end statements with nothing after them but blanks,
// comments and other such semicolons, as the splitter reads them.
QList<qsizetype> mysqlClosingEnds(const QString &text, const MySQLServerKind &server = {},
                                  const MySQLQuoting &quoting = {});
// The first words of `text`'s code as `server` reads it, past blanks, comments and the markers
// of version comments (the inside of a skipped one is a comment), at most `count`: each word
// its letters. Any other character ends them and stands last on its own (a quote, "(").
QStringList mysqlLeadingWords(const QString &text, const MySQLServerKind &server, qsizetype count);

// A script's statements cut one at a time, as splitMySQLStatements cuts them: one that runs may
// change how the session reads the quotes of those after it (SET sql_mode).
class MySQLScript {
public:
    MySQLScript(QString text, MySQLServerKind server, MySQLQuoting quoting);
    // The next statement; none after the last.
    std::optional<QString> next();
    // What follows the statement next() gave last would be cut otherwise under another quoting.
    bool restDependsOnQuoting() const;
    // Cuts what follows the statement next() gave last as `quoting` reads it.
    void readRestWith(const MySQLQuoting &quoting);

private:
    struct Piece {
        QString statement;
        // Where in text_ the statement's semicolon ends, or the text does.
        qsizetype end;
    };
    void cutFrom(qsizetype at);

    QString text_;
    MySQLServerKind server_;
    MySQLQuoting quoting_;
    qsizetype lastBackslash_;
    QList<Piece> pieces_;
    qsizetype nextPiece_ = 0;
    // Where the rest begins, past the statement next() gave last.
    qsizetype restBegins_ = 0;
};
// `text` without the ASCII blanks at its ends, the only blanks the server skips.
QStringView mysqlTrimmed(QStringView text);

// What the read-only paths refuse `text` for, as the functions below find it, read once.
struct MySQLReadFindings {
    std::optional<QString> unclearReading;
    std::optional<QString> sessionChange;
    std::optional<QString> outsideCall;
};
// `body`: the text is a stored routine's body, where SET @v = ... and INTO @v assign a user
// variable as := does in a statement.
MySQLReadFindings mysqlReadFindings(const QString &text, const MySQLServerKind &server, bool body = false);

// A name the server may look up in the catalog: a schema's object, or one of the current
// database's (no schema).
struct MySQLObjectName {
    QString schema;
    QString name;
    friend bool operator==(const MySQLObjectName &, const MySQLObjectName &) = default;
};
// The names `text` may reach a stored routine or a view by, in every way the session may read
// its quotes: `routines` those called (a name before "(", or after CALL), `relations` every
// other name, alone and with the name before its dot as its schema. A superset: the catalog
// tells which are there.
struct MySQLReferences {
    QList<MySQLObjectName> routines;
    QList<MySQLObjectName> relations;
};
MySQLReferences mysqlReferences(const QString &text, const MySQLServerKind &server);

// The first version comment of `text` that `server` may read either way, as the end of a
// sentence ("it is unclear how this server reads /*!123456"); none when there is none. A check
// of such a text would be a guess.
std::optional<QString> mysqlUnclearReading(const QString &text, const MySQLServerKind &server);
// What in `text` would change the session that runs it, as the end of a sentence ("it calls
// GET_LOCK", "it assigns a user variable", "it sets LAST_INSERT_ID"); none when nothing would.
// Strings and comments are skipped, and names but those quoted as a plain word, which the server
// calls as it calls the bare word; what a version comment runs is read as code.
std::optional<QString> mysqlSessionChange(const QString &text, const MySQLServerKind &server);
// The first function `text` calls that acts outside the database (LOAD_FILE reads a file of the
// server's host), in capitals; none when it calls none. Read as mysqlSessionChange reads.
std::optional<QString> mysqlOutsideCall(const QString &text, const MySQLServerKind &server);

} // namespace vorn
