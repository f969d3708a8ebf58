#pragma once

#include <QString>
#include <QVariantMap>

namespace vorn {

// The product-analytics client: takes events and super properties and delivers them to the
// analytics host. The analytics service hands it everything in every case; the client alone
// decides, by its opt-out, whether anything leaves the machine.
class AnalyticsClient {
public:
    struct Configuration {
        QString projectKey;
        QString host;
        bool optOut = false;
    };

    virtual ~AnalyticsClient() = default;

    // The program's client, which sends over HTTPS to the configured host.
    static AnalyticsClient &shared();

    virtual void setup(const Configuration &configuration) = 0;
    // Queues the event with the super properties registered so far; the event's own
    // properties win over super properties of the same name.
    virtual void capture(const QString &event, const QVariantMap &properties = {}) { Q_UNUSED(event) Q_UNUSED(properties) }
    // A screen came into view: the host's screen event "$screen" with "$screen_name" and the
    // screen's own properties.
    void screen(const QString &name, QVariantMap properties = {})
    {
        properties.insert(QStringLiteral("$screen_name"), name);
        capture(QStringLiteral("$screen"), properties);
    }
    // Adds to (or replaces by name) the properties every later event carries; they are kept
    // across starts.
    virtual void registerSuperProperties(const QVariantMap &properties) { Q_UNUSED(properties) }
    virtual void optIn() {}
    // Sends nothing and keeps nothing from here on, and drops what is still waiting to be sent.
    virtual void optOut() {}
    virtual bool isOptedOut() const { return false; }
};

} // namespace vorn
