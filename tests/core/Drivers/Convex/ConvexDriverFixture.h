#pragma once

#include "Drivers/Convex/ConvexDriver.h"
#include "Drivers/Convex/ConvexToken.h"
#include "core/DeployLink/ConvexDouble.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace vorn::test {

// A driver connected to the double's dev deployment, and components of the test's own there:
// the double logs the system calls made with a component's id, so tests running at once each
// read their own calls.
class ConvexDriverFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_CONVEX();
        // Every deployment id of the tests is an address of the double.
        QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
        QSettings().setValue(QStringLiteral("convexManagementAPIBaseURL"), ConvexDouble::url());
    }

    static QString seededToken()
    {
        const auto deployment = [](const char *name, int address) {
            return EmbeddedDeployment{QString::fromUtf8(name), QString::fromUtf8(name), 7, QStringLiteral("127.0.0.%1").arg(address)};
        };
        return encodeEmbeddedToken(ConvexDouble::adminKey(),
                                   {.projectId = 7, .teamName = QStringLiteral("Team"), .projectName = QStringLiteral("Shop"),
                                    .deployments = std::vector{deployment("prod", 2), deployment("dev", 1), deployment("preview", 3)}});
    }

    // A token whose only deployment is the double's deployment n.
    static QString tokenFor(int deployment)
    {
        return encodeEmbeddedToken(ConvexDouble::adminKey(),
                                   {.projectId = 7, .deployments = std::vector{EmbeddedDeployment{
                                                        QStringLiteral("own"), QStringLiteral("dev"), 7, QStringLiteral("127.0.0.%1").arg(deployment)}}});
    }

    struct Component {
        QString path;
        QString id;
    };
    // A component on dev: schema {table: {documentType, indexes}}, tables {table: [docs] | {"count": n}}.
    static Component addComponent(const char *prefix, const nlohmann::json &schema = nlohmann::json::object(),
                                  const nlohmann::json &tables = nlohmann::json::object(), int deployment = 1)
    {
        const QString path = ConvexDouble::unique(prefix);
        const auto reply = ConvexDouble::hook(QStringLiteral("/_test/component"),
                                              {{"path", path.toStdString()}, {"schema", schema}, {"tables", tables}}, deployment);
        return {path, QString::fromStdString(reply["id"].get<std::string>())};
    }
    // [{udfPath, args}] in call order, arguments in Convex JSON.
    static nlohmann::json calls(const Component &component, int deployment = 1)
    {
        return ConvexDouble::hook(QStringLiteral("/_test/calls"), {{"componentId", component.id.toStdString()}}, deployment)["calls"];
    }
    // The called functions' names, one space between them.
    static std::string callNames(const Component &component)
    {
        std::string names;
        for (const auto &call : calls(component))
            names += (names.empty() ? "" : " ") + call["udfPath"].get<std::string>();
        return names;
    }

    ConvexDriver driver;
};

} // namespace vorn::test
