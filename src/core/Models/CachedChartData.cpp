/*
 * Copies chart points into a plain record and that record into compact JSON text, and back again.
 * Both directions of the text step are all or nothing: one point that can't be written or read
 * gives no result, not a shorter list.
 */
#include "Models/CachedChartData.h"

#include "Utilities/JSONObjectReader.h"

#include <cmath>

namespace vorn {

using Json = nlohmann::ordered_json;

CachedChartData CachedChartData::from(const QList<ChartDataPoint> &points)
{
    CachedChartData cached;
    cached.points.reserve(points.size());
    for (const ChartDataPoint &point : points)
        cached.points.append({point.x, point.y, point.series});
    return cached;
}

QList<ChartDataPoint> CachedChartData::toChartData() const
{
    QList<ChartDataPoint> data;
    data.reserve(points.size());
    for (const Point &point : points)
        data.append(ChartDataPoint{.x = point.x, .y = point.y, .series = point.series});
    return data;
}

std::optional<QString> CachedChartData::jsonText() const
{
    Json array = Json::array();
    for (const Point &point : points) {
        // Checked before anything is built for the point: the JSON library writes a number that
        // isn't finite as null, and the text would then have no number to read back for "y".
        if (!std::isfinite(point.y))
            return std::nullopt;
        Json json = Json::object();
        json["x"] = JSONObjectReader::string(point.x);
        json["y"] = point.y;
        json["series"] = JSONObjectReader::string(point.series);
        array.push_back(std::move(json));
    }
    Json json = Json::object();
    json["points"] = std::move(array);
    return JSONObjectReader::compactText(json);
}

std::optional<CachedChartData> CachedChartData::fromJSONText(QStringView text)
{
    const auto json = JSONObjectReader::parseObject(text);
    if (!json)
        return std::nullopt;
    JSONObjectReader reader(*json);
    const Json *points = reader.member("points", true);
    if (!points || !points->is_array())
        return std::nullopt;
    CachedChartData cached;
    cached.points.reserve(qsizetype(points->size()));
    for (const Json &element : *points) {
        JSONObjectReader point(element);
        Point decoded;
        decoded.x = point.requiredString("x");
        decoded.y = point.requiredNumber("y");
        decoded.series = point.requiredString("series");
        // The three reads above report failure only through the reader, so decoded means nothing
        // until ok() has been asked. A failure here also drops the points already read.
        if (!point.ok())
            return std::nullopt;
        cached.points.append(std::move(decoded));
    }
    return cached;
}

} // namespace vorn
