// The store: the catalogue with this player's buttons, and buying a product with coins or an ad.
#include "server/http/route_table.hpp"
#include "server/routes/views.hpp"

#include <algorithm>

namespace tls {
namespace {

constexpr std::size_t kMaxProductId = 64;

enum class Offer { Available, Blocked };

// Ownership is checked by the template's unit id and type, not by its key. A key without a
// template counts as not owned.
bool OwnsCharacter(Call& call, const std::string& key) {
  const CharacterTemplate* t = call.rules().FindCharacter(key);
  return t && call.tx.CharacterByUnit(call.account.id, t->unitId, t->unitType).has_value();
}

// Ad rewards of a category unlock one after another within their period; coin products are
// blocked once their limit is reached or their surfer is owned.
Offer OfferFor(Call& call, const StoreCategoryDef& category, const ProductDef& product) {
  // Purchases are counted under this key, and Purchase records them under a key made the same way.
  // The two must stay alike, or limits would stop counting.
  const std::string period = PeriodKey(category.countdown, call.now);
  if (product.type == 1) {
    // Walks the category's ads in catalogue order up to the requested one. With three ads of limit
    // 1 and the first already used, the first is blocked, the second is available, and the third
    // stays blocked because the second is unused.
    for (const ProductDef& p : category.products) {
      if (p.type != 1) continue;
      const bool used = call.tx.PurchaseCount(call.account.id, p.productId, period) >= p.limit;
      // Compared by address, so the product must be the object inside this category's list; a copy
      // would never match and would end up blocked.
      if (&p == &product) return used ? Offer::Blocked : Offer::Available;
      if (!used) return Offer::Blocked;
    }
    return Offer::Blocked;
  }
  if (!product.grant.character.empty() && OwnsCharacter(call, product.grant.character)) return Offer::Blocked;
  // Here a limit of zero or less means unlimited. For the ads above, a limit of zero counts as
  // used up at once, so that ad is blocked and the next one can unlock.
  if (product.limit > 0 && call.tx.PurchaseCount(call.account.id, product.productId, period) >= product.limit) {
    return Offer::Blocked;
  }
  return Offer::Available;
}

Reply ProductRecord(Call& call, const StoreCategoryDef& category, const ProductDef& p) {
  Reply r = Reply::object();
  r["product_id"] = p.productId;
  r["img"] = PublicUrl(call.server, p.img);
  r["title"] = p.title;
  r["desc"] = p.desc;
  r["type"] = p.type;
  r["offer_txt"] = p.offerTxt;
  r["btn_txt"] = p.btnTxt;
  r["btn_status"] = OfferFor(call, category, p) == Offer::Available ? 1 : 0;
  r["btn_icon"] = p.btnIcon;
  return r;
}

Reply CategoryProducts(Call& call, const StoreCategoryDef& category) {
  Reply data = Reply::array();
  for (const ProductDef& p : category.products) data.push_back(ProductRecord(call, category, p));
  return data;
}

Reply GetStoreData(Call& call) {
  const Rules& rules = call.rules();
  Reply shop = Reply::array();
  // A request with an id gets that category's products directly in "shop"; one without gets an
  // entry for each category, with its products under "data".
  if (call.form.Has("id")) {
    const auto id = call.form.Int("id", 0, 1000);
    if (!id) return Failed("Invalid request");
    const auto it = std::find_if(rules.store.begin(), rules.store.end(),
                                 [&](const StoreCategoryDef& c) { return c.id == *id; });
    if (it == rules.store.end()) return Refused("This part of the store is closed.");
    Reply r = Done("");
    r["shop"] = CategoryProducts(call, *it);
    return r;
  }
  for (const StoreCategoryDef& c : rules.store) {
    const auto [start, end] = PeriodBounds(c.countdown, call.now);
    Reply entry = Reply::object();
    entry["id"] = c.id;
    entry["menu_title"] = c.menuTitle;
    entry["card_title"] = c.cardTitle;
    entry["layout_type"] = c.layoutType;
    // The remaining time runs to the end of the category's current period; a category without a
    // period sends 0.
    entry["time"] = {{"i_d", "N"}, {"r_time", c.countdown == Period::None ? 0 : end - call.now}, {"days", ""}};
    entry["c_s_time"] = c.countdown == Period::None ? "N" : "Y";
    entry["data"] = CategoryProducts(call, c);
    entry["c_id"] = c.colour;
    shop.push_back(entry);
  }
  Reply r = Done("");
  r["shop"] = shop;
  return r;
}

Reply PurchaseRefused(const std::string& msg) {
  Reply r = Refused(msg);
  r["popup_title"] = "PURCHASE FAILED";
  return r;
}

// Checks the offer, takes the price, records the purchase and then hands out the grant, all in the
// call's transaction, so a failure at the last step can still drop the earlier ones.
Reply Purchase(Call& call) {
  const auto productId = call.form.Text("product_id", kMaxProductId);
  // The product's type comes from the catalogue; the form's is read only to refuse garbage.
  if (!productId || (call.form.Has("type") && !call.form.Int("type", 0, 9))) return Failed("Invalid request");
  const Rules& rules = call.rules();
  const StoreCategoryDef* category = nullptr;
  // This also fills in the category, which is used only once a product has been found.
  const ProductDef* product = rules.FindProduct(*productId, &category);
  if (!product) return PurchaseRefused("This product is not on sale.");
  // Decided again from current data, because the button the player saw may be out of date.
  if (OfferFor(call, *category, *product) == Offer::Blocked) return PurchaseRefused("This product is not available now.");
  // Only type 2 is charged. Nothing has been written before this point, so a refusal here has
  // nothing to undo.
  if (product->type == 2 && !call.tx.AddToWallet(call.account.id, -product->price, 0)) {
    return PurchaseRefused("You don't have enough coins.");
  }
  // Must come before the button status is worked out below, so that this purchase counts towards
  // the limit.
  call.tx.AddPurchase(call.account.id, product->productId, PeriodKey(category->countdown, call.now));
  if (product->grant.coins != 0 || product->grant.cans != 0) {
    call.tx.AddToWallet(call.account.id, product->grant.coins, product->grant.cans);
  }
  Reply blocked = Reply::array();
  if (!product->grant.character.empty()) {
    const CharacterTemplate* t = rules.FindCharacter(product->grant.character);
    // A result of 0 means the surfer was not added. By now the price is taken and the purchase
    // recorded, so the transaction has to be discarded before refusing.
    if (call.tx.InsertCharacter({0, call.account.id, t->unitId, t->unitType, t->key, 0, 100, 0}) == 0) {
      call.tx.Discard();
      return PurchaseRefused("You already own this surfer.");
    }
    // Every product that sells the same surfer is now blocked, in whichever category it stands.
    for (const StoreCategoryDef& c : rules.store) {
      for (const ProductDef& p : c.products) {
        if (p.grant.character == product->grant.character) blocked.push_back(p.productId);
      }
    }
  }
  // Read again because the price and the grant may both have changed the wallet since the account
  // was loaded.
  const auto account = call.tx.AccountById(call.account.id);
  Reply r = Done("You got " + product->title + "!");
  r["popup_title"] = "PURCHASE SUCCESSFUL";
  r["coin_balance"] = account ? account->coins : 0;
  r["energy_balance"] = account ? account->cans : 0;
  // A product that has just reached its limit comes back with its button off.
  r["btn_status"] = OfferFor(call, *category, *product) == Offer::Available ? 1 : 0;
  if (!blocked.empty()) r["grp_btns"] = blocked;
  return r;
}

Reply ValidatePurchase(Call& call) { return Once(call, "validate_inapp_purchase/android", Purchase); }

Reply Upgrade(Call& call) {
  const auto id = call.form.Int("u_id", 0, 1000);
  if (!id) return Failed("Invalid request");
  const UpgradeDef* def = call.rules().FindUpgrade(static_cast<int>(*id));
  if (!def) return Refused("This power-up cannot be upgraded.");
  // The level counts the steps already bought, so it is also the index of the next one. At level 2
  // of 5 the player pays the cost in levels[2] and moves to 3; at level 5 there is no entry left,
  // and the check below refuses before the table is read.
  const int level = UpgradeLevel(call.tx.UpgradeLevels(call.account.id), def->id);
  if (level >= static_cast<int>(def->levels.size())) return Refused("This power-up is at its top level.");
  const int64_t cost = def->levels[static_cast<std::size_t>(level)].first;
  if (!call.tx.AddToWallet(call.account.id, -cost, 0)) return Refused("You don't have enough coins.");
  // The level is raised only if it is still the one the cost was based on. The coins are already
  // taken at this point, so a failure discards the transaction to avoid charging for nothing.
  if (!call.tx.SetUpgradeLevel(call.account.id, def->id, level, level + 1)) {
    call.tx.Discard();
    return Refused("Please try again.");
  }
  // Built for the new level, so the reply shows the power-up as it stands after the purchase.
  const UpgradeView view = ViewUpgrade(*def, level + 1);
  Reply r = Done(def->title + " upgraded!");
  r["c_level"] = view.level;
  r["p_p"] = view.percent;
  r["upgr_cost"] = view.cost;
  r["cs_btn"] = view.CanUpgrade() ? "Y" : "N";
  r["p_dur"] = view.duration;
  // Worked out from the balance loaded before the charge, so the cost is subtracted here.
  r["coin_balance"] = call.account.coins - cost;
  return r;
}

Reply UpgradePowerup(Call& call) { return Once(call, "upgrade_powerup", Upgrade); }

}  // namespace

void AddStoreRoutes(RouteTable& table) {
  table.Add("get_store_data", {Access::Session, false, GetStoreData});
  table.Add("validate_inapp_purchase/android", {Access::Session, true, ValidatePurchase});
  table.Add("upgrade_powerup", {Access::Session, true, UpgradePowerup});
}

}  // namespace tls
