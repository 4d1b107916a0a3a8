#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tls {

/// Random bytes from OpenSSL's generator, as lower-case hex (2 characters per byte).
/// Returns an empty string if the generator fails, so callers must refuse rather than go on.
std::string RandomHex(std::size_t bytes);

/// A string of `count` random decimal digits (uniform, no modulo bias). Empty on generator failure.
std::string RandomDigits(std::size_t count);

/// `count` random upper-case letters (A-Z, uniform). Empty on generator failure.
std::string RandomLetters(std::size_t count);

/// `count` symbols of 0-9, A-Z and a-z from the secure random source; empty if it fails.
std::string RandomBase62(std::size_t count);

/// SHA-256 of the bytes of `text`, as 64 lower-case hex characters.
std::string Sha256Hex(std::string_view text);

/// Compares two strings in time that depends only on their lengths.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace tls
