#pragma once

#include <QDateTime>
#include <QString>

namespace vorn {

// The fixed texts of the MongoDB driver's AI prompts, joined around what the driver reads.
namespace MongoDBPrompts {

// ISO 8601 in UTC to the second: 2024-01-15T10:30:00Z.
QString dateText(const QDateTime &time);

// The AI search prompt: turns a request into a JSON filter for one collection.
QString systemPrompt(const QString &schemaDescription, const QDateTime &now);
// The quick actions' prompt; `collections` is the list of lines or the connection-error text.
QString commandPrompt(const QString &collections, const QDateTime &now);

QString noConnection();
QString sampleFailed(const QString &collection);
QString emptyCollection(const QString &collection);
// `lines` are "key: Type", joined by line breaks.
QString sampleStructure(const QString &collection, const QString &lines);
QString noCollections();

} // namespace MongoDBPrompts

} // namespace vorn
