#pragma once

#include "server/http/call.hpp"
#include "server/http/json_writer.hpp"
#include "server/rules/progression.hpp"

namespace tls {

// Records several endpoints share, built exactly with the keys the game reads.

/// The full character record (every key, in the game's order), as text to send (`RawJson`).
Reply CharDetails(const Rules& rules, const Character& character);
/// A character's experience as the game reads it: level, XP within it, its span, percent and text.
JsonWriter& WriteXp(JsonWriter& w, const XpProgress& xp);
/// One entry of the owned-character list.
Reply OwnedChar(const Rules& rules, const Character& character);
/// The selected character of the call's account (the first owned one when none is selected).
std::optional<Character> SelectedCharacter(Call& call);

/// "Y" when the nickname may be changed now; the text telling when it may be changed again.
std::pair<std::string, std::string> NicknameChange(const Rules& rules, const Account& account, int64_t now);
// The records below are sent as text (`RawJson`), not read back.
Reply PlayerDetails(const Rules& rules, const Account& account, int64_t now);
Reply ReferralDetails(Call& call);

/// An upgrade at a level (clamped to the ladder), as the game shows it.
struct UpgradeView {
  int level = 1;
  int top = 1;
  int64_t cost = 0;  // coins to reach the next level; 0 at the top
  int percent = 0;
  int duration = 0;  // s
  bool CanUpgrade() const { return level < top; }
};
UpgradeView ViewUpgrade(const UpgradeDef& def, int level);
Reply UpgradeRecord(const UpgradeDef& def, int level);
Reply UpgradeList(Call& call);
/// The account's current level of an upgrade (1 until bought).
int UpgradeLevel(const std::map<int, int>& levels, int id);

/// Runs `work` at most once per request id: when the form carries `req_id` and a success for it
/// was stored, that reply is returned again instead.
Reply Once(Call& call, const char* endpoint, Handler work);

/// An absolute address for a path of this server; addresses that are already absolute stay.
std::string PublicUrl(const ServerContext& server, const std::string& path);

/// The nickname trimmed when it is plain (letters, digits, space, '_', '.', '-'; 3 to 16
/// characters; no double spaces); nothing otherwise.
std::optional<std::string> PlainNickname(const std::string& raw);

}  // namespace tls
