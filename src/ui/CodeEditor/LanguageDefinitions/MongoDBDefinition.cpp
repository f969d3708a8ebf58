#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/LanguageDefinitions/CommonPatterns.h"

namespace vorn {

namespace {

// Every code point from U+0080 up belongs to a name; the patterns match code point by code
// point (the expressions run in UTF mode), so a combining mark is a name character of its own.
const QString &mongodbIdentifierHeadCharacters()
{
    static const QString characters = QStringLiteral("a-zA-Z_$\\x{80}-\\x{10FFFF}");
    return characters;
}

const QString &mongodbIdentifierCharacters()
{
    static const QString characters = mongodbIdentifierHeadCharacters() + QStringLiteral("0-9");
    return characters;
}

const QStringList &mongodbReservedIdentifiers()
{
    // Query and update operators without their "$", aggregation expressions, collection and
    // database methods, shell words, value constructors; some names occur in two groups.
    static const QStringList words = QStringLiteral(
        "and or not nor eq gt gte in lt lte ne nin exists type expr jsonSchema mod regex where "
        "geoIntersects geoWithin near nearSphere all elemMatch size bitsAllClear bitsAllSet bitsAnyClear "
        "bitsAnySet slice meta comment rand currentDate inc min max mul rename set setOnInsert unset "
        "addToSet pop pull push pullAll each position sort slice "
        "abs accumulator acos acosh add addToSet allElementsTrue and anyElementTrue arrayElemAt "
        "arrayToObject asin asinh atan atan2 atanh avg binarySize bsonSize ceil cmp concat concatArrays "
        "cond convert cos cosh count dateAdd dateDiff dateFromParts dateFromString dateSubtract "
        "dateToParts dateToString dayOfMonth dayOfWeek dayOfYear degreesToRadians divide documentNumber "
        "exp filter first floor function getField hour ifNull indexOfArray indexOfBytes indexOfCP isArray "
        "isNumber isoDayOfWeek isoWeek isoWeekYear last let literal ln log log10 map max mergeObjects meta "
        "min millisecond minute mod month multiply natural objectToArray pow push radiansToDegrees rand "
        "range reduce regexFind regexFindAll regexMatch replaceAll replaceOne reverseArray round second "
        "setDifference setEquals setIntersection setIsSubset setUnion sin sinh size slice split sqrt "
        "stdDevPop stdDevSamp strLenBytes strLenCP strcasecmp substr substring subtract sum switch tan "
        "tanh toBool toDate toDecimal toDouble toInt toLong toObjectId toString toLower toUpper trim trunc "
        "type week year zip "
        "find findOne insertOne insertMany updateOne updateMany deleteOne deleteMany aggregate count "
        "distinct bulkWrite listCollections createCollection createIndex dropIndex dropCollection "
        "dropDatabase explain collStats dbStats validate "
        "db use show it help rs sh admin config local "
        "ObjectId ISODate NumberLong NumberDecimal NumberInt BinData UUID MD5 BSON DBRef Timestamp")
                                         .split(u' ');
    return words;
}

const QStringList &mongodbReservedOperators()
{
    static const QStringList operators =
        QStringLiteral(": == != > >= < <= && || ! + - * / % [] [:] . [] $ $$").split(u' ');
    return operators;
}

} // namespace

LanguageDefinition LanguageDefinition::mongodb(std::shared_ptr<LanguageService> service)
{
    const QString name = QStringLiteral("[%1][%2]*").arg(mongodbIdentifierHeadCharacters(), mongodbIdentifierCharacters());
    // A backslash takes the character after it as itself, so an escaped quote never closes the
    // string and an escaped backslash escapes nothing. Possessive: no backtracking into a long one.
    return patterns::bracedDefinition(
        QStringLiteral("MongoDB"), QStringLiteral("\\x22(?:[^\\x22\\\\]|\\\\[\\s\\S])*+\\x22|\\x27(?:[^\\x27\\\\]|\\\\[\\s\\S])*+\\x27"),
        QStringLiteral("%1|%1(?:\\.%1)+|\\x22[\\s\\S]+\\x22|\\x27[\\s\\S]+\\x27").arg(name),
        mongodbReservedIdentifiers(), mongodbReservedOperators(), std::move(service));
}

} // namespace vorn
