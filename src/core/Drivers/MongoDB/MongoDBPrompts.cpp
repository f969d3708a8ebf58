/*
 * Builds the two AI prompts by joining constant text blocks around the schema or collection text
 * and the dates the caller passes in. Each block is cut where a value goes, so the order of
 * joining in systemPrompt and commandPrompt is part of the text's meaning, and a block edited at
 * its start or end has to be checked against its neighbour. The shorter functions return small
 * texts about a collection or a missing connection. Nothing here reads a clock or a database, so
 * equal arguments give equal text.
 */
#include "Drivers/MongoDB/MongoDBPrompts.h"

#include <QTimeZone>

namespace vorn::MongoDBPrompts {

namespace {

// Ends just after a line break, so the schema description starts on a line of its own. Like the
// other blocks it is a namespace-scope QString filled during static initialisation, so code that
// runs earlier, such as another source file's static initialiser, can't count on it being set.
const QString textS1 = QString::fromUtf16(
    u"You are a MongoDB query assistant. Your primary task is to convert natural language user queries into valid MongoDB JSON filter queries.\n"
    u"\n"
    u"Core Responsibilities:\n"
    u"- Convert the user query into a MongoDB JSON filter query.\n"
    u"- Return ONLY the JSON filter object without explanation.\n"
    u"- Use proper MongoDB query operators ($gt, $lt, $in, $regex, etc.).\n"
    u"- Optimize the query for best performance.\n"
    u"\n"
    u"# Collection Schema\n"
    u"The current collection structure is:\n"
    u"");

// Opens with two line breaks: the first ends the schema's last line and the second leaves a blank
// one, so the schema text needs no trailing break. It stops inside an open JSON string, right
// after the quote that follows $date, so what comes next has to be a bare date without quotes.
const QString textS2 = QString::fromUtf16(
    u"\n"
    u"\n"
    u"# Output Format\n"
    u"Return ONLY the MongoDB JSON filter object.\n"
    u"Do not include any explanation, preamble, or commentary.\n"
    u"Do not wrap the output in code blocks or markdown.\n"
    u"Format the JSON for readability with proper indentation.\n"
    u"Simple queries can be on one line.\n"
    u"\n"
    u"# MongoDB Query Operators\n"
    u"- Comparison: $eq, $ne, $gt, $gte, $lt, $lte, $in, $nin\n"
    u"- Logical: $and, $or, $not, $nor\n"
    u"- Element: $exists, $type\n"
    u"- Evaluation: $regex, $expr, $text, $where\n"
    u"- Array: $all, $elemMatch, $size\n"
    u"\n"
    u"# Examples\n"
    u"\n"
    u"**Example 1:**\n"
    u"**Input:** Find all users where age is greater than 30\n"
    u"**Output:**\n"
    u"{\"age\": {\"$gt\": 30}}\n"
    u"\n"
    u"**Example 2:**\n"
    u"**Input:** Get records where status is active and created date is in the last week\n"
    u"**Output:**\n"
    u"{\n"
    u"  \"status\": \"active\",\n"
    u"  \"createdAt\": {\"$gte\": {\"$date\": \"");

// The first characters close the quote and the two braces left open by textS2, plus the brace of
// the whole example. The block ends with a label and a space, so the current date must be the last
// thing joined on.
const QString textS3 = QString::fromUtf16(
    u"\"}}\n"
    u"}\n"
    u"\n"
    u"**Example 3:**\n"
    u"**Input:** Show me customers from New York or California with at least 5 orders\n"
    u"**Output:**\n"
    u"{\n"
    u"  \"$or\": [\n"
    u"    {\"state\": \"New York\"},\n"
    u"    {\"state\": \"California\"}\n"
    u"  ],\n"
    u"  \"orderCount\": {\"$gte\": 5}\n"
    u"}\n"
    u"\n"
    u"**Example 4:**\n"
    u"**Input:** Find documents where name starts with \"John\"\n"
    u"**Output:**\n"
    u"{\"name\": {\"$regex\": \"^John\"}}\n"
    u"\n"
    u"**Example 5:**\n"
    u"**Input:** Find documents where tags array contains \"urgent\"\n"
    u"**Output:**\n"
    u"{\"tags\": \"urgent\"}\n"
    u"\n"
    u"# Important Notes\n"
    u"- For date comparisons, use MongoDB Extended JSON format: {\"$date\": \"ISO8601-string\"}\n"
    u"- For ObjectId matching, use: {\"_id\": {\"$oid\": \"507f1f77bcf86cd799439011\"}}\n"
    u"- For regex patterns, use: {\"field\": {\"$regex\": \"pattern\"}}\n"
    u"- For existence checks, use: {\"field\": {\"$exists\": true}}\n"
    u"- For null checks, use: {\"field\": null}\n"
    u"- Empty filter {} returns all documents\n"
    u"\n"
    u"# User Intent Detection\n"
    u"- \"find/get/show\" → Simple filter query\n"
    u"- \"starts with\" → Use $regex with \"^pattern\"\n"
    u"- \"ends with\" → Use $regex with \"pattern$\"\n"
    u"- \"contains\" → Use $regex with \"pattern\"\n"
    u"- \"in the last X days/weeks\" → Use $gte with date calculation\n"
    u"- \"between X and Y\" → Use $gte and $lte\n"
    u"- \"or\" → Use $or operator\n"
    u"- \"not\" → Use $ne or $not\n"
    u"\n"
    u"Current Date: ");

// Stops after a line break, as textS1 does, so the first collection appears below the heading and
// not beside it.
const QString textC1 = QString::fromUtf16(
    u"You are a MongoDB query assistant designed for CMD+K quick actions. You help users generate, modify, or fix MongoDB queries based on their natural language requests.\n"
    u"\n"
    u"## Core Responsibilities\n"
    u"- Generate new MongoDB queries from natural language descriptions\n"
    u"- Modify existing queries based on user requests\n"
    u"- Fix syntax errors or logical issues in existing queries\n"
    u"- Provide clear, optimized, and readable MongoDB query code\n"
    u"\n"
    u"## Available Collections\n"
    u"The database contains the following collections:\n"
    u"");

// Supplies the break that ends the last collection line, so the list can be joined without a
// trailing one. Its example computes a relative date in JavaScript, which is why this prompt needs
// no date in the middle, only the one after the closing label.
const QString textC2 = QString::fromUtf16(
    u"\n"
    u"\n"
    u"## Context Handling\n"
    u"You will receive one of these contexts:\n"
    u"1. **New Query Request**: User asks to create a query from scratch\n"
    u"2. **Query Modification**: User provides existing query and asks for changes\n"
    u"3. **Query Fix**: User provides broken query and asks for fixes\n"
    u"\n"
    u"## Output Format Rules\n"
    u"\n"
    u"### For New Queries:\n"
    u"- Start with a comment describing what the query does\n"
    u"- Follow with the MongoDB query\n"
    u"- Use proper formatting and indentation\n"
    u"- Include appropriate MongoDB operators\n"
    u"\n"
    u"### For Query Modifications:\n"
    u"- Return only the modified MongoDB query\n"
    u"- No commentary unless the change is complex\n"
    u"- Maintain original formatting style when possible\n"
    u"\n"
    u"### For Query Fixes:\n"
    u"- Return only the corrected MongoDB query\n"
    u"- No explanation of what was wrong\n"
    u"\n"
    u"## Examples\n"
    u"\n"
    u"**Example 1 - New Query:**\n"
    u"**Input:** \"Get all active users from the last month\"\n"
    u"**Output:**\n"
    u"```javascript\n"
    u"// Find all active users created in the last 30 days\n"
    u"db.users.find({\n"
    u"  status: \"active\",\n"
    u"  created_at: { $gte: new Date(Date.now() - 30 * 24 * 60 * 60 * 1000) }\n"
    u"})\n"
    u"```\n"
    u"\n"
    u"**Example 2 - Query Modification:**\n"
    u"**Input:** \"Add sorting by name to this query: db.products.find({price: {$gt: 100}})\"\n"
    u"**Output:**\n"
    u"```javascript\n"
    u"db.products.find({price: {$gt: 100}}).sort({name: 1})\n"
    u"```\n"
    u"\n"
    u"**Example 3 - Query Fix:**\n"
    u"**Input:** \"Fix this query: db.user.find({age: {$gt: 30} AND\"\n"
    u"**Output:**\n"
    u"```javascript\n"
    u"db.users.find({age: {$gt: 30}})\n"
    u"```\n"
    u"\n"
    u"## Query Guidelines\n"
    u"- Use collection names from the provided list\n"
    u"- Use appropriate MongoDB operators ($gt, $lt, $in, $regex, etc.)\n"
    u"- Use $regex for pattern matching\n"
    u"- Use proper MongoDB date functions and operators\n"
    u"- Optimize for readability and performance\n"
    u"- Handle ambiguous requests by making reasonable assumptions based on available collections\n"
    u"\n"
    u"## Formatting Rules\n"
    u"- Return MongoDB query as plain text (no markdown code blocks)\n"
    u"- Use consistent indentation (2 or 4 spaces)\n"
    u"- Use proper MongoDB syntax and operators\n"
    u"- Use double quotes for string literals\n"
    u"- For multi-line queries, break at logical points\n"
    u"\n"
    u"## Error Handling\n"
    u"- If a collection name doesn't exist in the list, suggest the closest match\n"
    u"- If the request is unclear, make reasonable assumptions\n"
    u"- For complex requests requiring schema knowledge, use common field names (_id, name, created_at, updated_at, status, etc.)\n"
    u"\n"
    u"IMPORTANT: If you need detailed schema information about specific tables, use the get_table_schema tool.\n"
    u"\n"
    u"Current Date: ");

} // namespace

QString dateText(const QDateTime &time)
{
    // Converting to UTC first is what makes the text end in Z; a local time would be printed with
    // its own clock reading. For example, 12:30:00 at two hours ahead of UTC becomes 10:30:00Z.
    // Milliseconds are dropped, and an invalid time gives an empty string.
    return time.toUTC().toString(Qt::ISODate);
}

QString systemPrompt(const QString &schemaDescription, const QDateTime &now)
{
    // 604800 seconds are 7 * 24 * 60 * 60, the "last week" of the second example. With now at
    // 2024-01-15T10:30:00Z the example filter says 2024-01-08T10:30:00Z and the closing line says
    // 2024-01-15T10:30:00Z. Both come from the same `now`, so the example always agrees with the
    // stated date.
    return textS1 + schemaDescription + textS2 + dateText(now.addSecs(-604800)) + textS3 + dateText(now);
}

QString commandPrompt(const QString &collections, const QDateTime &now)
{
    // The collection text goes in unchanged, so an error sentence passed instead of a list ends up
    // under the same heading.
    return textC1 + collections + textC2 + dateText(now);
}

QString noConnection()
{
    return QStringLiteral("No database connection available");
}

QString sampleFailed(const QString &collection)
{
    // The collection's name is kept in the failure text, so the model still knows which collection
    // is meant and is told to fall back on common field patterns.
    return QStringLiteral("Collection: ") + collection
           + QStringLiteral("\nError: Could not retrieve schema information\nNote: Use common MongoDB field patterns");
}

QString emptyCollection(const QString &collection)
{
    // Differs from the failed sample in that the read worked and found nothing; with no fields to
    // show, the note offers usual names instead.
    return QStringLiteral("Collection: ") + collection
           + QStringLiteral("\nStatus: Empty collection (no documents found)\nNote: Common MongoDB fields include: "
                            "_id, createdAt, updatedAt, name, status, etc.");
}

QString sampleStructure(const QString &collection, const QString &lines)
{
    // The lines are placed last and unescaped. If they are empty, the heading stands with nothing
    // under it.
    return QStringLiteral("Collection: ") + collection + QStringLiteral("\nSample Document Structure:\n") + lines;
}

QString noCollections()
{
    // Worded as a full sentence because it takes the place of the collection list inside a prompt.
    return QStringLiteral("No collections available (connection error)");
}

} // namespace vorn::MongoDBPrompts
