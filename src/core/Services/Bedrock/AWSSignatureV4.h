#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QString>

namespace vorn {

// AWS Signature Version 4 ("AWS4-HMAC-SHA256") over a fixed set of five signed headers and an
// empty canonical query: enough for the chat-completions endpoint, which has no query.
namespace AWSSignatureV4 {

// Temporary credentials; `expiration` serves the credential cache, not the signer.
struct AWSCredentials {
    QString accessKeyId;
    QString secretAccessKey;
    QString sessionToken;
    QDateTime expiration;
    friend bool operator==(const AWSCredentials &, const AWSCredentials &) = default;
};

// Adds Host, X-Amz-Date, X-Amz-Security-Token, X-Amz-Content-Sha256 and Authorization to
// `request`, signed at `now` (the current time when invalid). `body` is the exact bytes that
// will be sent; an empty `method` signs "POST". A request without a host is left unchanged.
void sign(QNetworkRequest &request, const QByteArray &method, const QByteArray &body,
          const AWSCredentials &credentials, const QString &region, const QString &service,
          QDateTime now = QDateTime());

// The canonical path: the decoded path ("/" when empty) percent-encoded once, keeping ASCII
// letters, digits and "-._~/".
QByteArray uriEncodePath(const QString &decodedPath);
QByteArray hmacSHA256(const QByteArray &key, const QByteArray &data);
QByteArray deriveSigningKey(const QString &secretKey, const QString &dateStamp, const QString &region,
                            const QString &service);
QByteArray hexString(const QByteArray &bytes);

} // namespace AWSSignatureV4

} // namespace vorn
