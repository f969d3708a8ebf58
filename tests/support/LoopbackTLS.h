#pragma once

#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

#include <gtest/gtest.h>

namespace vorn::test {

// Runs openssl with `arguments`; a failure fails the calling test.
inline void openssl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// A test CA and a certificate it signed for 127.0.0.1, made by openssl in `folder` as ca.crt,
// server.crt and server.key; gives the client configuration that trusts the CA.
inline QSslConfiguration makeLoopbackCertificates(const QDir &folder)
{
    const auto path = [&](const char *name) { return folder.filePath(QString::fromLatin1(name)); };
    QFile extensions(path("server.ext"));
    EXPECT_TRUE(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=IP:127.0.0.1\n");
    extensions.close();
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             path("ca.key"), "-out", path("ca.crt"), "-days", "2", "-subj", "/CN=Vorn Test CA"});
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             path("server.key"), "-out", path("server.csr"), "-subj", "/CN=127.0.0.1"});
    openssl({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
             "-CAcreateserial", "-out", path("server.crt"), "-days", "2", "-extfile", path("server.ext")});
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(path("ca.crt")));
    return ssl;
}

} // namespace vorn::test
