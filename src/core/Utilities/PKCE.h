#pragma once

#include <QString>
#include <QStringView>

// Proof Key for Code Exchange (RFC 7636) with the S256 method, shared by every OAuth sign-in.
namespace vorn::PKCE {

// The unreserved characters a verifier is drawn from.
inline constexpr QStringView verifierAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
inline constexpr qsizetype verifierLength = 128;

struct Pair {
    QString verifier;
    QString challenge;
};

// 128 characters, each chosen uniformly from the alphabet with OpenSSL's secure random source.
// Throws std::runtime_error when that source fails.
QString generateCodeVerifier();
// base64url of SHA-256 over the verifier's UTF-8 bytes, without padding: 43 characters.
QString codeChallenge(const QString &verifier);
// A fresh verifier with its challenge.
Pair generate();

} // namespace vorn::PKCE
