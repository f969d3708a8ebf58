#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vorn {

// Ed25519 checks of update packages against the build's public key.
namespace UpdateSignature {

// True only when `publicKey` is a Base64 raw 32-byte Ed25519 key, `signature` a Base64
// 64-byte signature and the signature holds for exactly `data`. Any malformed input is false.
bool verify(QByteArrayView data, const QString &signature, const QString &publicKey);

} // namespace UpdateSignature

} // namespace vorn
