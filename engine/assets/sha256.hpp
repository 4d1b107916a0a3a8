#pragma once

#include <string>
#include <string_view>

namespace tl {

/// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

/// True when `text` is 64 lower-case hexadecimal digits, the form Sha256Hex writes.
bool IsSha256Hex(std::string_view text);

}  // namespace tl
