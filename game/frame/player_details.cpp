/*
 * Converts the player record to and from JSON. Writing dumps each field as it is; reading passes
 * each one through a small reader that checks type and content and assigns only a usable value.
 * The readers depend on the record having been set to defaults first, and the key strings must
 * match in both directions or a field is lost on reload.
 */
#include "game/frame/player_details.hpp"

#include <algorithm>
#include <cstddef>

#include "engine/platform/log.hpp"
#include "game/net/reply_numbers.hpp"

namespace {

using nlohmann::json;

// Longest values the game can use; anything longer was not written by the game or the server.
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxAccountId = 64;
constexpr std::size_t kMaxToken = 512;
constexpr std::size_t kMaxPushToken = 4096;
constexpr std::size_t kMaxGuestSecret = 128;
constexpr std::size_t kMaxNickname = 64;
constexpr std::size_t kMaxShortText = 256;

/// Text for a label: no control characters (the parser has already refused bad UTF-8).
bool IsPlainText(const std::string& s, std::size_t maxLength) {
  // The cast matters: where char is signed, the bytes of a multi-byte UTF-8 letter are negative
  // and would count as control characters. Length is in bytes, so a limit of 64 holds 32 two-byte
  // letters.
  return s.size() <= maxLength &&
         std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/// A credential that travels in a header or a form: printable ASCII without spaces.
bool IsCredential(const std::string& s, std::size_t maxLength) {
  // Bytes from 0x80 up fail whether char is signed or not. An empty string passes, so a logged-out
  // record loads without a warning.
  return s.size() <= maxLength && std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Logs the field's name but not its value, which may be a credential. The reset itself is the
// default already in the record.
void Reset(const char* field) { tl::Log::Warn("Player record: the field \"", field, "\" is not usable; reset"); }

void ReadBool(const json& j, const char* key, bool& out) {
  const auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_boolean()) {
    out = it->get<bool>();
  } else {
    Reset(key);
  }
}

void ReadCount(const json& j, const char* key, int& out) {
  const auto it = j.find(key);
  if (it == j.end()) return;
  const auto value = CheckedNumber<int>(*it);
  if (value && *value >= 0) {
    out = *value;
  } else {
    Reset(key);
  }
}

void ReadText(const json& j, const char* key, std::string& out, bool (*valid)(const std::string&, std::size_t),
              std::size_t maxLength) {
  const auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_string() && valid(it->get_ref<const std::string&>(), maxLength)) {
    out = it->get<std::string>();
  } else {
    Reset(key);
  }
}

}  // namespace

void to_json(json& j, const Player_Details& r) {
  j = json{{"guestUser", r.guestUser}, {"coin_balance", r.coin_balance}, {"energy", r.energy},
           {"nickname", r.nickname},   {"rem_time", r.rem_time},         {"cs_btn", r.cs_btn},
           {"_token", r._token},       {"_fcmToken", r._fcmToken},       {"_emailId", r._emailId},
           {"_orvaleId", r._orvaleId}, {"_guestSecret", r._guestSecret}};
}

void from_json(const json& j, Player_Details& r) {
  // Without this, a missing or unusable field would keep what the caller's record held before,
  // such as an old token. It also comes before the throw, so a non-object leaves defaults behind.
  r = Player_Details{};
  if (!j.is_object()) throw json::type_error::create(302, "a player record is an object", &j);
  ReadBool(j, "guestUser", r.guestUser);
  ReadCount(j, "coin_balance", r.coin_balance);
  ReadCount(j, "energy", r.energy);
  ReadText(j, "nickname", r.nickname, IsPlainText, kMaxNickname);
  ReadText(j, "rem_time", r.rem_time, IsPlainText, kMaxShortText);
  ReadText(j, "cs_btn", r.cs_btn, IsPlainText, kMaxShortText);
  ReadText(j, "_token", r._token, IsCredential, kMaxToken);
  ReadText(j, "_fcmToken", r._fcmToken, IsCredential, kMaxPushToken);
  ReadText(j, "_emailId", r._emailId, IsPlainText, kMaxEmail);
  ReadText(j, "_orvaleId", r._orvaleId, IsCredential, kMaxAccountId);
  ReadText(j, "_guestSecret", r._guestSecret, IsCredential, kMaxGuestSecret);
}
