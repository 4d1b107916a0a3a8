/*
 * Converts the store's JSON into plain records. ReadShops walks the categories and passes each
 * one's "data" to ReadShopData, which also serves a bare product list. Fields are fetched through
 * Value, so a missing or wrongly typed one becomes a default instead of an exception.
 */
#include "game/store/shop_records.hpp"

namespace {

template <class T>
T Value(const nlohmann::json& j, const char* key, T fallback = T{}) {
  const auto it = j.find(key);
  if (it == j.end()) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    return it->is_string() ? it->template get<std::string>() : fallback;
  } else {
    // Numbers pass through double, so 2.9 read as int gives 2; a quoted "2" is a string and gives
    // the fallback.
    return it->is_number() ? static_cast<T>(it->template get<double>()) : fallback;
  }
}

ShopData ReadProduct(const nlohmann::json& j) {
  ShopData d;
  d.product_id = Value<std::string>(j, "product_id");
  d.img = Value<std::string>(j, "img");
  d.title = Value<std::string>(j, "title");
  d.desc = Value<std::string>(j, "desc");
  d.type = Value<int>(j, "type");
  d.offer_txt = Value<std::string>(j, "offer_txt");
  d.btn_txt = Value<std::string>(j, "btn_txt");
  // A product without this field gets 0, and its card is then shown blocked.
  d.btn_status = Value<int>(j, "btn_status");
  d.btn_icon = Value<std::string>(j, "btn_icon");
  return d;
}

}  // namespace

std::vector<ShopData> ReadShopData(const nlohmann::json& shop) {
  std::vector<ShopData> out;
  if (!shop.is_array()) return out;
  for (const auto& p : shop) {
    // Skipped entries leave no gap: a product's index counts the objects read, not the places in
    // the reply.
    if (p.is_object()) out.push_back(ReadProduct(p));
  }
  return out;
}

std::vector<Shop> ReadShops(const nlohmann::json& shop) {
  std::vector<Shop> out;
  if (!shop.is_array()) return out;
  for (const auto& c : shop) {
    if (!c.is_object()) continue;
    Shop s;
    s.id = Value<int>(c, "id");
    s.menu_title = Value<std::string>(c, "menu_title");
    s.card_title = Value<std::string>(c, "card_title");
    s.layout_type = Value<std::string>(c, "layout_type");
    if (const auto t = c.find("time"); t != c.end() && t->is_object()) {
      s.time.i_d = Value<std::string>(*t, "i_d");
      s.time.r_time = Value<int>(*t, "r_time");
      s.time.days = Value<std::string>(*t, "days");
    }
    s.c_s_time = Value<std::string>(c, "c_s_time");
    if (const auto d = c.find("data"); d != c.end()) s.data = ReadShopData(*d);
    s.c_id = Value<int>(c, "c_id");
    out.push_back(std::move(s));
  }
  return out;
}

// Names must match exactly, capitals included; for an empty key the store screen creates no panel.
std::string PanelKeyOf(const std::string& layoutType) {
  if (layoutType == "LIST") return "1_FreeCoins_Panel";
  if (layoutType == "BANNER") return "2_StarterPack_Panel";
  if (layoutType == "GRID") return "3_Products_Panel_Flex";
  if (layoutType == "TILE") return "4_Surfers_Panel1";
  return "";
}
