#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vorn {

// Standard Base64 (alphabet with "+" and "/", "=" padding) read strictly: no whitespace, no
// other characters, the length a multiple of four and padding only at the end. Stored texts
// are written by us in exactly this form, so anything else is damage and must not half-decode.
std::optional<QByteArray> decodeStrictBase64(QByteArrayView text);

} // namespace vorn
