/*
 * Signs a network request in place with AWS Signature Version 4. sign hashes the body, sets the
 * headers the signature covers, joins them into the canonical request, hashes that into the string
 * to sign, and signs it with a key derived for one day, region and service. The URL, content type
 * and body must be final before the call, since a later change to any of them no longer fits the
 * signature.
 */
#include "Services/Bedrock/AWSSignatureV4.h"

#include <QTimeZone>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

namespace vorn::AWSSignatureV4 {

namespace {

// Lower-case and sorted, as the scheme demands. The header lines in sign's canonical request must
// list the same names in the same order.
constexpr const char *signedHeaders = "content-type;host;x-amz-content-sha256;x-amz-date;x-amz-security-token";

QByteArray sha256(const QByteArray &data)
{
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
           reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

} // namespace

QByteArray hexString(const QByteArray &bytes)
{
    return bytes.toHex();
}

// Returns the raw bytes of the code, not hex, because deriveSigningKey uses each result as the
// next key.
QByteArray hmacSHA256(const QByteArray &key, const QByteArray &data)
{
    QByteArray mac(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
         size_t(data.size()), reinterpret_cast<unsigned char *>(mac.data()), &length);
    // The buffer has room for OpenSSL's largest digest; SHA-256 fills 32 bytes and the rest is cut
    // off.
    mac.truncate(int(length));
    return mac;
}

// Chains four codes in a fixed order: date, region, service, terminator. The key therefore holds
// only for that combination.
QByteArray deriveSigningKey(const QString &secretKey, const QString &dateStamp, const QString &region,
                            const QString &service)
{
    const QByteArray date = hmacSHA256("AWS4" + secretKey.toUtf8(), dateStamp.toUtf8());
    const QByteArray regional = hmacSHA256(date, region.toUtf8());
    const QByteArray serviced = hmacSHA256(regional, service.toUtf8());
    return hmacSHA256(serviced, "aws4_request");
}

QByteArray uriEncodePath(const QString &decodedPath)
{
    const QByteArray bytes = (decodedPath.isEmpty() ? QStringLiteral("/") : decodedPath).toUtf8();
    QByteArray encoded;
    encoded.reserve(bytes.size());
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        // char may be signed, and a negative value would give a negative index into hex below.
        const auto byte = static_cast<unsigned char>(c);
        // The slash is kept so that the path keeps its segments. A colon, byte 0x3A, becomes
        // "%3A".
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
                                || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (unreserved) {
            encoded += char(byte);
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

void sign(QNetworkRequest &request, const QByteArray &method, const QByteArray &body,
          const AWSCredentials &credentials, const QString &region, const QString &service, QDateTime now)
{
    if (!now.isValid())
        now = QDateTime::currentDateTimeUtc();
    // The pattern below writes a literal Z, so the time must be in UTC. Late evening west of
    // Greenwich may already belong to the next day's stamp.
    now = now.toTimeZone(QTimeZone::utc());
    // Qt's format patterns use the C locale's digits and the Gregorian calendar.
    const QByteArray requestDate = now.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    const QByteArray dateStamp = now.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray payloadHash = hexString(sha256(body));

    const QUrl url = request.url();
    // Comes before the first header is set, so a request without a host is left unchanged.
    if (url.isEmpty() || url.host().isEmpty())
        return;
    const QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    const QByteArray path = uriEncodePath(url.path(QUrl::FullyDecoded));
    const QByteArray token = credentials.sessionToken.toUtf8();

    // Qt sends a Host header set here instead of its own "host:port", so the signed value is
    // the one on the wire.
    request.setRawHeader("Host", host);
    request.setRawHeader("X-Amz-Date", requestDate);
    request.setRawHeader("X-Amz-Security-Token", token);
    request.setRawHeader("X-Amz-Content-Sha256", payloadHash);

    const QByteArray contentType =
        request.hasRawHeader("Content-Type") ? request.rawHeader("Content-Type") : QByteArray("application/json");
    // The empty line after the path stands for an empty query string, so the URL must carry no
    // query. The one after the token ends the header list.
    const QByteArray canonicalRequest = (method.isEmpty() ? QByteArray("POST") : method) + '\n' + path + '\n' + '\n'
                                        + "content-type:" + contentType + '\n' + "host:" + host + '\n'
                                        + "x-amz-content-sha256:" + payloadHash + '\n' + "x-amz-date:" + requestDate
                                        + '\n' + "x-amz-security-token:" + token + '\n' + '\n' + signedHeaders + '\n'
                                        + payloadHash;
    // The same scope goes into the string to sign and the Credential field, and its parts also
    // derive the key; all three must agree.
    const QByteArray scope = dateStamp + '/' + region.toUtf8() + '/' + service.toUtf8() + "/aws4_request";
    const QByteArray stringToSign =
        "AWS4-HMAC-SHA256\n" + requestDate + '\n' + scope + '\n' + hexString(sha256(canonicalRequest));
    const QByteArray signature =
        hexString(hmacSHA256(deriveSigningKey(credentials.secretAccessKey, QString::fromLatin1(dateStamp), region, service),
                             stringToSign));
    request.setRawHeader("Authorization", "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyId.toUtf8() + '/' + scope
                                              + ", SignedHeaders=" + signedHeaders + ", Signature=" + signature);
}

} // namespace vorn::AWSSignatureV4
