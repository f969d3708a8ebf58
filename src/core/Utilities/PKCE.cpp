/*
 * Makes the verifier and challenge pair for an OAuth sign-in from OpenSSL's random bytes and
 * SHA-256.
 */
#include "Utilities/PKCE.h"

#include <QByteArray>

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace vorn::PKCE {

QString generateCodeVerifier()
{
    constexpr int alphabetSize = int(verifierAlphabet.size());
    // The largest multiple of the alphabet's size below 256: bytes at or above it are drawn
    // again, so that every character is equally likely.
    constexpr int limit = 256 - 256 % alphabetSize;
    QString verifier;
    verifier.reserve(verifierLength);
    unsigned char bytes[64];
    // One round gives at most 64 characters, so 128 take at least two, and usually three because
    // some bytes are skipped.
    while (verifier.size() < verifierLength) {
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("The secure random source failed");
        for (unsigned char byte : bytes) {
            // With 66 characters the limit is 198: byte 197 gives index 65, the last one, while
            // 198 to 255 would favour the first 58 characters.
            if (byte >= limit)
                continue;
            verifier.append(verifierAlphabet[byte % alphabetSize]);
            if (verifier.size() == verifierLength)
                break;
        }
    }
    return verifier;
}

QString codeChallenge(const QString &verifier)
{
    const QByteArray bytes = verifier.toUtf8();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

Pair generate()
{
    Pair pair{.verifier = generateCodeVerifier(), .challenge = {}};
    // Must be computed from this very verifier, or the server's comparison fails.
    pair.challenge = codeChallenge(pair.verifier);
    return pair;
}

} // namespace vorn::PKCE
