#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// What names exactly one row of a table for a write, as its driver answers getTableKey.
struct TableKey {
    enum class Kind {
        // The table's primary key, every column of it.
        primaryKey,
        // A unique key over NOT NULL columns, for a table without a primary key.
        uniqueKey,
        // SQLite's rowid, for a table with neither: pages carry it without showing it.
        rowid,
        // Rows carry their own identity (a document's "_id"): QueryResult::recordID.
        recordID,
        // Nothing names a single row: writes to existing rows are refused.
        none,
    };

    Kind kind = Kind::none;
    // In the table's column order; rowid: the one name the row's rowid goes by.
    QStringList columns;

    // Tables whose rows are named by key columns: their pages carry each row's exact key
    // (QueryResult::rowKey), and only that addresses a write.
    bool hasColumns() const { return kind == Kind::primaryKey || kind == Kind::uniqueKey || kind == Kind::rowid; }

    // The refusals of a write that cannot name its row. `table` is written in double quotes.
    static QString noKeyMessage(const QString &table)
    {
        return QStringLiteral("Table %1 has no primary key or unique key, so a single row cannot be changed")
            .arg(quoted(table));
    }
    QString notAddressedMessage(const QString &table) const
    {
        if (kind == Kind::rowid)
            return QStringLiteral("A row of %1 must be addressed by its rowid").arg(quoted(table));
        QStringList names;
        for (const QString &column : columns)
            names.append(quoted(column));
        return QStringLiteral("A row of %1 must be addressed by its %2 (%3)")
            .arg(quoted(table), kind == Kind::primaryKey ? QStringLiteral("primary key") : QStringLiteral("unique key"),
                 names.join(QStringLiteral(", ")));
    }

    friend bool operator==(const TableKey &, const TableKey &) = default;

private:
    static QString quoted(QString name)
    {
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + name + QLatin1Char('"');
    }
};

} // namespace vorn
