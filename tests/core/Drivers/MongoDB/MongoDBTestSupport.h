/*
 * Gives a test its own database on the double, fills it, and checks the outcome by two routes that
 * go round the driver: a Python client that reads the stored data back, and the log of commands
 * the double received. The helpers keep no state between calls. What ties them together is the
 * database name, which a test passes to seeding, connection and checks alike.
 */
#pragma once

#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <mongoc/mongoc.h>

#include <gtest/gtest.h>

namespace vorn::test {

// The double's URI with another database (and optional extra query text).
inline QString mongoURI(const QString &database, const QString &query = {})
{
    QUrl url(serverAddress("VORN_TEST_MONGODB_URI"));
    // The slash is required: a QUrl that has a host is invalid when its path doesn't start with
    // one.
    url.setPath(QLatin1Char('/') + database);
    // Options already in the base URI stay only when `query` is empty. Otherwise they are replaced
    // as a whole: "a=1" with query "b=2" ends as "b=2".
    if (!query.isEmpty())
        url.setQuery(query);
    return url.toString();
}

inline QString uniqueDatabase(const char *prefix)
{
    // Id128 gives 32 hex digits without braces or dashes, so the ten kept here need no quoting in
    // a database name.
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Runs Python with Debian's pymongo against the double: the independent reader of what the
// driver wrote. `script` sees `db` (the named database) and prints its answer.
inline QString pymongo(const QString &database, const QString &script)
{
    QProcess python;
    // With -c, sys.argv[0] is "-c" itself, so the URI is argv[1] and the database argv[2].
    // `script` is appended at the top level and must start unindented. dump() prints canonical
    // extended JSON, which keeps number kinds apart: an int32 7 shows as {"$numberInt": "7"}.
    const QString program = QStringLiteral(
        "import sys\nimport pymongo\nfrom bson import json_util\n"
        "client = pymongo.MongoClient(sys.argv[1], serverSelectionTimeoutMS=5000, uuidRepresentation=\"standard\")\n"
        "db = client[sys.argv[2]]\n"
        "def dump(value): print(json_util.dumps(value, json_options=json_util.JSONOptions(json_mode=json_util.JSONMode.CANONICAL, uuid_representation=4)))\n")
        + script;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), program, serverAddress("VORN_TEST_MONGODB_URI"), database});
    // Longer than the 5 seconds pymongo spends looking for a server, so an unreachable double
    // shows up as a Python error with its text, not as a timeout here.
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Copies chinook's documents into `database` through libmongoc, one insert_many per collection.
inline void seedChinook(const QString &database)
{
    QFile file(chinookFile(QStringLiteral("ChinookData.json")));
    // ASSERT returns from this function only; the calling test carries on, with nothing seeded.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    bson_error_t error;
    // The file is one object whose keys are collection names and whose values are arrays of
    // documents.
    bson_t *all = bson_new_from_json(reinterpret_cast<const uint8_t *>(json.constData()), json.size(), &error);
    ASSERT_NE(all, nullptr) << error.message;
    mongoc_init();
    mongoc_client_t *client = mongoc_client_new(serverAddress("VORN_TEST_MONGODB_URI").toUtf8().constData());
    bson_iter_t collections;
    bson_iter_init(&collections, all);
    while (bson_iter_next(&collections)) {
        mongoc_collection_t *collection =
            mongoc_client_get_collection(client, database.toUtf8().constData(), bson_iter_key(&collections));
        std::vector<bson_t *> documents;
        bson_iter_t element;
        bson_iter_recurse(&collections, &element);
        while (bson_iter_next(&element)) {
            uint32_t size;
            const uint8_t *data;
            bson_iter_document(&element, &size, &data);
            // `data` points into `all`; the new bson_t is a copy and needs its own bson_destroy.
            documents.push_back(bson_new_from_data(data, size));
        }
        // EXPECT rather than ASSERT, so that the cleanup below runs after a failed insert too.
        EXPECT_TRUE(mongoc_collection_insert_many(collection, const_cast<const bson_t **>(documents.data()),
                                                  documents.size(), nullptr, nullptr, &error))
            << error.message;
        for (bson_t *document : documents)
            bson_destroy(document);
        mongoc_collection_destroy(collection);
    }
    mongoc_client_destroy(client);
    bson_destroy(all);
}

// The double's log of commands sent to `database`: "<connection> <command>" each.
inline QStringList commandsSentTo(const QString &database)
{
    QFile file(serverAddress("VORN_TEST_MONGODB_LOG"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList commands;
    // The piece after the last newline is empty and parses to an empty object, whose "db" matches
    // no named database.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value(QStringLiteral("db")).toString() == database)
            commands << QString::number(entry.value(QStringLiteral("connection")).toInt()) + QLatin1Char(' ')
                            + entry.value(QStringLiteral("command")).toString();
    }
    return commands;
}

} // namespace vorn::test
