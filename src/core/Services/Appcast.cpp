/*
 * Reads the update feed with a streaming XML reader and compares version numbers. parse walks from
 * rss to channel to item and hands each item element to readItem, which must leave the reader at
 * that item's end for the walk to go on. Elements that are not needed are skipped whole, and
 * errors are checked once after the walk. compareVersions stands apart and works on plain strings.
 */
#include "Services/Appcast.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace vorn::Appcast {

namespace {

// Expects the reader on the item's start element and returns at its end. Missing fields stay
// empty, and no item is rejected here.
AppcastItem readItem(QXmlStreamReader &reader)
{
    AppcastItem item;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"enclosure") {
            const auto attributes = reader.attributes();
            for (const auto &attribute : attributes) {
                const QStringView attributeName = attribute.name();
                // Strict mode leaves the URL invalid when the text is malformed, instead of
                // repairing it.
                if (attributeName == u"url")
                    item.enclosureURL = QUrl(attribute.value().toString(), QUrl::StrictMode);
                else if (attributeName == u"length") {
                    bool ok = false;
                    const qint64 length = attribute.value().toLongLong(&ok);
                    // Text that is no number, or a negative one, leaves the length absent.
                    if (ok && length >= 0)
                        item.enclosureLength = length;
                } else if (attributeName == u"edSignature")
                    item.edSignature = attribute.value().toString().trimmed();
                else if (attributeName == u"version" && item.version.isEmpty())
                    item.version = attribute.value().toString().trimmed();
                else if (attributeName == u"shortVersionString" && item.shortVersionString.isEmpty())
                    item.shortVersionString = attribute.value().toString().trimmed();
            }
            // Reading attributes does not move the reader. Without this skip, the next read would
            // meet the enclosure's end tag and end the item loop early.
            reader.skipCurrentElement();
        } else if (name == u"title") {
            item.title = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"version") {
            // Overwrites what an enclosure attribute set, while the attribute fills only an empty
            // field, so a filled element wins in either order.
            item.version = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"shortVersionString") {
            item.shortVersionString = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"channel") {
            item.channel = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else {
            reader.skipCurrentElement();
        }
    }
    return item;
}

} // namespace

QList<AppcastItem> parse(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    QList<AppcastItem> items;
    bool sawChannel = false;
    if (reader.readNextStartElement() && reader.name() == u"rss") {
        while (reader.readNextStartElement()) {
            if (reader.name() != u"channel") {
                reader.skipCurrentElement();
                continue;
            }
            sawChannel = true;
            while (reader.readNextStartElement()) {
                if (reader.name() == u"item")
                    items.push_back(readItem(reader));
                else
                    reader.skipCurrentElement();
            }
        }
    }
    // The loops stop alike at an element's end and at an error, so only this check tells them
    // apart. Items read before the error are dropped with the throw.
    if (reader.hasError())
        throw AppcastError(QStringLiteral("The update feed is not valid XML: %1 (line %2)")
                               .arg(reader.errorString())
                               .arg(reader.lineNumber()));
    // Reached by well-formed XML with another root or without a channel. A channel without items
    // is fine and gives an empty list.
    if (!sawChannel)
        throw AppcastError(QStringLiteral("The update feed holds no RSS channel"));
    return items;
}

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    // Requires digits between the dots, so "", "1..2" and "1.0b2" have no order.
    static const QRegularExpression shape(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!shape.match(a).hasMatch() || !shape.match(b).hasMatch())
        return std::nullopt;
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // Compared as digit strings, so no part can overflow.
        QString l = i < left.size() ? left[i] : QStringLiteral("0");
        QString r = i < right.size() ? right[i] : QStringLiteral("0");
        // Keeps one digit, so "007" becomes "7" and "000" becomes "0".
        while (l.size() > 1 && l.startsWith(QLatin1Char('0')))
            l.remove(0, 1);
        while (r.size() > 1 && r.startsWith(QLatin1Char('0')))
            r.remove(0, 1);
        // Without leading zeros the longer string is the larger number: "10" beats "9" by length.
        // At equal length, text order is numeric order.
        if (l.size() != r.size())
            return l.size() < r.size() ? -1 : 1;
        if (const int order = l.compare(r); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace vorn::Appcast
