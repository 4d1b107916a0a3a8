// Characters: the profile's lists, selecting a surfer, repairing its board and energizing it.
#include "server/http/route_table.hpp"
#include "server/routes/views.hpp"
#include "server/rules/progression.hpp"

namespace tls {
namespace {

constexpr std::size_t kMaxUnitId = 32;

// A character whose template is gone from the rules counts as type 1, so it still shows in that
// list and never among the type 2 ones.
int TradeableType(const Rules& rules, const Character& c) {
  const CharacterTemplate* t = rules.FindCharacter(c.templateKey);
  return t ? t->tradeableType : 1;
}

// The surfer named by unit_id and unit_type when the account owns it.
std::optional<Character> OwnedUnit(Call& call, bool& malformed) {
  // Callers must test `malformed` before the result, because an empty result comes both from a bad
  // form and from a unit this account does not own. The lookup carries the account id, so another
  // player's unit also comes back empty.
  const auto unitId = call.form.Text("unit_id", kMaxUnitId);
  const auto unitType = call.form.Int("unit_type", 0, 99);
  malformed = !unitId || !unitType;
  if (malformed) return std::nullopt;
  return call.tx.CharacterByUnit(call.account.id, *unitId, static_cast<int>(*unitType));
}

const char* kNotOwned = "You don't own this surfer.";

Reply ProfileDetails(Call& call) {
  const auto type = call.form.Int("assert_type", 1, 2);
  if (!type) return Failed("Invalid request");
  if (*type == 2 && call.account.guest) {
    return Refused("Tradable are available only for Registered users.\nSign In to Continue.");
  }
  const Rules& rules = call.rules();
  const auto selected = SelectedCharacter(call);
  Reply owned = Reply::array();
  std::optional<Character> first;
  std::optional<Character> view;
  // The type filter runs first, so `view` is set only when the selected surfer is of the requested
  // type. Otherwise the details fall back to `first`, the earliest match.
  for (const Character& c : call.tx.CharactersOf(call.account.id)) {
    if (TradeableType(rules, c) != *type) continue;
    owned.push_back(OwnedChar(rules, c));
    if (!first) first = c;
    if (selected && selected->id == c.id) view = c;
  }
  if (!first) return Refused(*type == 2 ? "You have no tradable surfers yet." : "You have no surfers of this kind.");
  Reply r = Done("");
  r["char_details"] = CharDetails(rules, view ? *view : *first);
  r["owned_char"] = owned;
  r["coin_balance"] = call.account.coins;
  r["energy_balance"] = call.account.cans;
  return r;
}

Reply GetCharDetails(Call& call) {
  bool malformed = false;
  const auto c = OwnedUnit(call, malformed);
  if (malformed) return Failed("Invalid request");
  if (!c) return Refused(kNotOwned);
  Reply r = Done("");
  r["char_details"] = CharDetails(call.rules(), *c);
  return r;
}

Reply SetCharacter(Call& call) {
  bool malformed = false;
  const auto c = OwnedUnit(call, malformed);
  if (malformed) return Failed("Invalid request");
  if (!c) return Refused(kNotOwned);
  call.tx.SetSelectedCharacter(call.account.id, c->id);
  Reply r = Done("Surfer selected.");
  r["char_details"] = CharDetails(call.rules(), *c);
  return r;
}

Reply RepairBoard(Call& call) {
  bool malformed = false;
  auto c = OwnedUnit(call, malformed);
  if (malformed) return Failed("Invalid request");
  if (!c) return Refused(kNotOwned);
  if (c->damage <= 0) return Refused("Your board needs no repair.");
  // The price depends on the damage, so it must be taken before the damage is cleared.
  const int64_t cost = RepairCost(call.rules(), c->damage);
  // The debit comes before the repair: when it fails, the handler leaves with the character
  // unchanged.
  if (!call.tx.AddToWallet(call.account.id, -cost, 0)) return Refused("You don't have enough coins.");
  c->damage = 0;
  call.tx.UpdateCharacter(*c);
  Reply r = Done("Your board is as good as new.");
  // The new balance is worked out here from the account as loaded: 500 coins and a cost of 120
  // give 380.
  r["coin_balance"] = call.account.coins - cost;
  // This is the price at zero damage, not the amount just paid.
  r["repair_cost"] = RepairCost(call.rules(), 0);
  r["cs_btn"] = "N";
  r["damage"] = 0;
  return r;
}

Reply UseEnergy(Call& call) {
  bool malformed = false;
  auto c = OwnedUnit(call, malformed);
  if (malformed) return Failed("Invalid request");
  if (!c) return Refused(kNotOwned);
  if (c->energy >= 100) return Refused("Your surfer is full of energy.");
  // The price is flat: a surfer at 10 energy pays as many cans as one at 90, and both end at 100.
  const int cans = call.rules().energizeCans;
  if (!call.tx.AddToWallet(call.account.id, 0, -cans)) return Refused("You don't have enough energy cans.");
  c->energy = 100;
  call.tx.UpdateCharacter(*c);
  Reply r = Done("Your surfer is full of energy.");
  r["energy_balance"] = call.account.cans - cans;
  r["char_energy"] = c->energy;
  r["e_cs_btn"] = "N";
  return r;
}

}  // namespace

void AddCharacterRoutes(RouteTable& table) {
  // The flag after the access level is true for the three handlers that write through call.tx and
  // false for the two that only read, so keep it in step with what a handler does.
  table.Add("profile_details", {Access::Session, false, ProfileDetails});
  table.Add("get_char_details", {Access::Session, false, GetCharDetails});
  table.Add("set_character", {Access::Session, true, SetCharacter});
  table.Add("repair_board", {Access::Session, true, RepairBoard});
  table.Add("use_energy", {Access::Session, true, UseEnergy});
}

}  // namespace tls
