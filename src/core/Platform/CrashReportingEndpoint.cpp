#include "Platform/CrashReportingEndpoint.h"

#include <QHostAddress>

namespace vorn {

namespace {
bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

std::optional<CrashReportingEndpoint> CrashReportingEndpoint::fromDSN(const QString &dsn)
{
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url.host())))
        return std::nullopt;
    CrashReportingEndpoint endpoint;
    endpoint.key = url.userName();
    endpoint.url = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    return endpoint;
}

} // namespace vorn
