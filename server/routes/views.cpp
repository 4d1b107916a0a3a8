/*
 * Turns accounts, characters and the rules into the JSON records that endpoints send, and holds
 * helpers they share. The larger records go through a JsonWriter and come back finished as text,
 * while OwnedChar builds an ordinary object. Values come from two sources: what a player owns is
 * read from the account, the character or `call.tx`, and what the game defines is looked up in the
 * rules. Once wraps a handler so that a repeated request gets its stored reply, and PlainNickname
 * and PublicUrl normalise single values.
 */
#include "server/routes/views.hpp"

#include "server/http/json_writer.hpp"
#include "server/rules/progression.hpp"
#include "server/security/crypto.hpp"

#include <algorithm>

namespace tls {
namespace {

constexpr std::size_t kMinNickname = 3;
constexpr std::size_t kMaxNickname = 16;
constexpr int64_t kDaySeconds = 86400;
constexpr std::size_t kCharDetailsBytes = 960;   // a character record is ~850 bytes
constexpr std::size_t kSmallRecordBytes = 192;   // the fixed keys and numbers of a small record

// The keys of the look in the game's order; a missing look is 0, a missing board the default 25.
constexpr const char* kLookKeys[] = {"board", "top_dress", "bottom_dress", "back", "face",  "glass",   "head",
                                     "hair",  "hand",      "leg",          "claw", "eyes", "mouth", "skin",
                                     "ornament"};
constexpr int kDefaultBoard = 25;
constexpr const char* kMeshKeys[] = {"m_arm_left",       "m_arm_right",      "m_neck",         "m_chest",
                                     "m_face",           "m_foot",           "m_foot_nail",    "m_hand_left",
                                     "m_hand_right",     "m_hand_nail_left", "m_hand_nail_right", "m_head",
                                     "m_leg",            "m_shoulder_left",  "m_shoulder_right",  "m_thighs"};

// An attribute the template does not list counts as 0, so the key is still sent.
int Attr(const CharacterTemplate& t, const char* key) {
  const auto it = t.attr.find(key);
  return it == t.attr.end() ? 0 : it->second;
}

}  // namespace

// Adds its fields to the object the writer is in and returns that writer, which lets CharDetails
// carry on with the same chain.
JsonWriter& WriteXp(JsonWriter& w, const XpProgress& xp) {
  return w.Field("xp_level", xp.level)
      .Field("c_xp", xp.inLevel)
      .Field("t_xp", xp.levelSpan)
      .Field("p_p", xp.percent)
      .Field("d_xp", xp.text);
}

// State such as energy, damage, XP and the unit ids comes from the character; looks, meshes and
// the other attributes come from its template. A template key that is not in the catalogue falls
// back to an empty template, so the record still carries every key with default values.
Reply CharDetails(const Rules& rules, const Character& c) {
  static const CharacterTemplate kUnknown{};
  const CharacterTemplate* found = rules.FindCharacter(c.templateKey);
  const CharacterTemplate& t = found ? *found : kUnknown;
  const XpProgress xp = ComputeXp(rules, c.xp);
  // Sent with every dashboard: written straight as text.
  JsonWriter r(kCharDetailsBytes);
  r.Field("tradeable_type", t.tradeableType)
      .Field("pic_url", t.picUrl)
      .Field("unit_type", c.unitType)
      .Field("unit_id", c.unitId)
      .Field("gender", t.gender);
  WriteXp(r, xp)
      .Field("rarity", t.rarity)
      .Field("char_name", t.charName);
  for (const char* key : kLookKeys) {
    const auto it = t.looks.find(key);
    // The string_view compares the text of the key; comparing the bare pointers with == would not.
    r.Field(key, it != t.looks.end() ? it->second : (std::string_view(key) == "board" ? kDefaultBoard : 0));
  }
  r.Open("attr")
      .Field("agility", Attr(t, "agility"))
      .Field("stamina", Attr(t, "stamina"))
      .Field("energy", c.energy)
      .Field("durability", Attr(t, "durability"))
      .Field("speed", Attr(t, "speed"))
      .Field("damage", c.damage)
      .Close();
  r.Field("repair_cost", RepairCost(rules, c.damage))
      .Field("cs_btn", c.damage > 0 ? "Y" : "N")
      .Field("e_cs_btn", c.energy < 100 ? "Y" : "N");
  // ParseCharacter makes this an object, so the other branch serves templates it did not build,
  // which still send an empty object.
  if (t.animations.is_object()) {
    r.Field("animations", t.animations);
  } else {
    r.Open("animations").Close();
  }
  for (const char* key : kMeshKeys) {
    const auto it = t.meshes.find(key);
    r.Flag(key, it != t.meshes.end() && it->second);
  }
  r.Field("batch_id", t.batchId);
  return r.Finish();
}

Reply OwnedChar(const Rules& rules, const Character& c) {
  const CharacterTemplate* t = rules.FindCharacter(c.templateKey);
  Reply r = Reply::object();
  r["unit_type"] = c.unitType;
  r["unit_id"] = c.unitId;
  r["batch_id"] = t ? t->batchId : 0;
  r["pic_url"] = t ? t->picUrl : "";
  return r;
}

// An id of 0 means nothing is selected. A selected id that no longer exists or belongs to another
// account is ignored too, and the first owned character is taken instead. The result is empty only
// for an account that owns none, so callers must check it. The account's selection is not updated
// here.
std::optional<Character> SelectedCharacter(Call& call) {
  if (call.account.selectedCharacter != 0) {
    auto c = call.tx.CharacterById(call.account.selectedCharacter);
    if (c && c->accountId == call.account.id) return c;
  }
  auto all = call.tx.CharactersOf(call.account.id);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::pair<std::string, std::string> NicknameChange(const Rules& rules, const Account& account, int64_t now) {
  const int64_t next = account.nicknameChangedAt + rules.nicknameChangeDays * kDaySeconds;
  // A change time of 0 means the name was never changed, so the waiting time does not apply.
  if (account.nicknameChangedAt == 0 || now >= next) return {"Y", ""};
  // Rounds up to whole days: 86401 seconds left give (86401 + 86399) / 86400 = 2 days, and a
  // single second gives 1. Since now is before next here, the text never says 0 days.
  const int64_t days = (next - now + kDaySeconds - 1) / kDaySeconds;
  return {"N", "You can change your name again in " + std::to_string(days) + (days == 1 ? " day" : " days")};
}

Reply PlayerDetails(const Rules& rules, const Account& account, int64_t now) {
  const auto [canChange, remaining] = NicknameChange(rules, account, now);
  JsonWriter r(kSmallRecordBytes);
  r.Field("nickname", account.nickname)
      .Field("coin_balance", account.coins)
      .Field("cs_btn", canChange)
      .Field("rem_time", remaining);
  return r.Finish();
}

Reply ReferralDetails(Call& call) {
  const Rules& rules = call.rules();
  const ReferralTotals referrals = call.tx.ReferralSummary(call.account.id);
  std::string share = rules.shareText;
  const auto at = share.find("{code}");
  // 6 is the length of "{code}". Only the first occurrence is replaced, and a text without it is
  // sent unchanged.
  if (at != std::string::npos) share.replace(at, 6, call.account.referralCode);
  JsonWriter r(kSmallRecordBytes + share.size() + rules.referralNote.size());
  r.Field("r_code", call.account.referralCode)
      .Field("r_count", referrals.count)
      .Field("claim_btn", referrals.unclaimed > 0 ? "Y" : "N")
      .Field("is_redeemed", call.account.referredBy != 0 ? "Y" : "N")
      .Field("share_txt", share)
      .Field("r_bonus", referrals.unclaimed)
      .Field("note", rules.referralNote)
      .Field("trans_id", call.account.referralTransId);
  return r.Finish();
}

int UpgradeLevel(const std::map<int, int>& levels, int id) {
  const auto it = levels.find(id);
  return it == levels.end() ? 1 : it->second;
}

// Entry 0 of the ladder is level 1, so index `level` holds the cost of the next level and `level -
// 1` the duration of the current one. With 5 entries at level 2, the cost is levels[2].first, the
// duration levels[1].second and the percentage 2 * 100 / 5 = 40. The ladder must not be empty, or
// the clamp and the division break; ParseJson refuses such an upgrade.
UpgradeView ViewUpgrade(const UpgradeDef& def, int level) {
  UpgradeView v;
  v.top = static_cast<int>(def.levels.size());
  v.level = std::clamp(level, 1, v.top);
  v.cost = v.level < v.top ? def.levels[static_cast<std::size_t>(v.level)].first : 0;
  v.percent = v.level * 100 / v.top;
  v.duration = def.levels[static_cast<std::size_t>(v.level - 1)].second;
  return v;
}

Reply UpgradeRecord(const UpgradeDef& def, int level) {
  const UpgradeView v = ViewUpgrade(def, level);
  JsonWriter r(kSmallRecordBytes + def.title.size() + def.desc.size());
  r.Field("id", def.id)
      .Field("title", def.title)
      .Field("desc", def.desc)
      .Field("upgr_cost", v.cost)
      .Field("c_level", v.level)
      .Field("t_level", v.top)
      .Field("p_percent", v.percent)
      .Field("btn_status", v.CanUpgrade() ? 1 : 0)
      .Field("cs_btn", v.CanUpgrade() ? "Y" : "N")
      .Field("p_dur", v.duration);
  return r.Finish();
}

Reply UpgradeList(Call& call) {
  // Read once for the whole list; an upgrade without an entry in the map shows as level 1.
  const auto levels = call.tx.UpgradeLevels(call.account.id);
  Reply list = Reply::array();
  for (const UpgradeDef& def : call.rules().upgrades) list.push_back(UpgradeRecord(def, UpgradeLevel(levels, def.id)));
  return list;
}

// An id longer than the limit or with other characters is refused before the handler runs. An
// empty id passes the check, since all_of holds for an empty range, but then nothing is looked up
// or stored and the handler runs each time.
Reply Once(Call& call, const char* endpoint, Handler work) {
  constexpr std::size_t kMaxReqId = 64;
  const auto reqId = call.form.OptionalText("req_id", kMaxReqId);
  const bool plain = reqId && std::all_of(reqId->begin(), reqId->end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
  if (!plain) return Failed("Invalid request");
  if (!reqId->empty()) {
    if (const auto stored = call.tx.StoredReply(call.account.id, endpoint, *reqId)) {
      // With exceptions turned off, text that cannot be parsed gives a discarded value, which is
      // not an object, so control goes on to the handler.
      Reply again = Reply::parse(*stored, nullptr, false);
      if (again.is_object()) return again;
    }
  }
  Reply r = work(call);
  // Only a success is stored, so a failed request can be tried again under the same id. The key
  // includes the account and the endpoint, so the same id on another endpoint is a separate
  // request. The handler must return a JSON object, because value() throws on other types.
  if (!reqId->empty() && r.value("response_code", 0) == 1) {
    call.tx.StoreReply(call.account.id, endpoint, *reqId, ToBody(r), call.now);
  }
  return r;
}

std::string PublicUrl(const ServerContext& server, const std::string& path) {
  if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) return path;
  // One leading slash is dropped and none is added, so "a.png" and "/a.png" give the same address
  // and publicBaseUrl has to end with its own slash.
  return server.publicBaseUrl + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

std::optional<std::string> PlainNickname(const std::string& raw) {
  const auto first = raw.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const auto last = raw.find_last_not_of(' ');
  std::string name = raw.substr(first, last - first + 1);
  // The length is checked after trimming, so outer spaces do not count towards it.
  if (name.size() < kMinNickname || name.size() > kMaxNickname) return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-' || c == ' ';
    // Trimming guarantees that the first character is not a space, so name[i - 1] is never read at
    // index 0. "Sea Fox" passes; with two spaces in the middle it is rejected.
    if (!plain || (c == ' ' && name[i - 1] == ' ')) return std::nullopt;
  }
  return name;
}

}  // namespace tls
