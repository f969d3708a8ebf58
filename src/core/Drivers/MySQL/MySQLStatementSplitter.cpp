#include "Drivers/MySQL/MySQLStatementSplitter.h"

namespace vorn {

QStringList splitMySQLStatements(const QString &text)
{
    QStringList statements;
    QString buffer;
    bool hasCode = false;
    const auto finish = [&] {
        const QString piece = buffer.trimmed();
        if (hasCode && !piece.isEmpty())
            statements.append(piece);
        buffer.clear();
        hasCode = false;
    };
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted stretch up to its closing quote; a doubled quote stays inside, and in
            // strings a backslash keeps the next character.
            qsizetype j = i + 1;
            while (j < size) {
                if (c != u'`' && text[j] == u'\\') {
                    j += 2;
                    continue;
                }
                if (text[j] == c) {
                    if (j + 1 < size && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = std::min(j + 1, size);
            buffer += QStringView(text).mid(i, end - i);
            hasCode = true;
            i = end;
            continue;
        }
        const bool dashComment = c == u'-' && i + 1 < size && text[i + 1] == u'-'
                                 && (i + 2 >= size || text[i + 2].isSpace() || text[i + 2].category() == QChar::Other_Control);
        if (dashComment || c == u'#') {
            qsizetype end = text.indexOf(u'\n', i);
            end = end < 0 ? size : end;
            buffer += QStringView(text).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'/' && i + 1 < size && text[i + 1] == u'*') {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? size : end + 2;
            buffer += QStringView(text).mid(i, end - i);
            // An executable comment ("/*! ... */") is code to the server.
            if (i + 2 < size && text[i + 2] == u'!')
                hasCode = true;
            i = end;
            continue;
        }
        if (c == u';') {
            finish();
            ++i;
            continue;
        }
        buffer += c;
        if (!c.isSpace())
            hasCode = true;
        ++i;
    }
    finish();
    return statements;
}

} // namespace vorn
