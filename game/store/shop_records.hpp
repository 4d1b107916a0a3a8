#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

/// How a product is paid: granted after a rewarded ad, or paid with coins on the server.
enum class PurchaseTypes : int { ADS = 1, API = 2 };

/// A category's countdown.
struct ShopTTime {
  std::string i_d;  ///< "Y": show `days` instead of counting; "N": reload the store when the countdown ends
  int r_time = 0;   ///< s left
  std::string days;
};

/// One product of the store.
struct ShopData {
  std::string product_id;
  std::string img;  ///< address of the product image
  std::string title;
  std::string desc;
  int type = 0;  ///< a PurchaseTypes number; other values are shown but cannot be bought
  std::string offer_txt;
  std::string btn_txt;
  int btn_status = 0;  ///< 1: can be bought now
  std::string btn_icon;  ///< "VC": the coin icon on the button
};

/// One store category.
struct Shop {
  int id = 0;
  std::string menu_title;
  std::string card_title;
  std::string layout_type;  ///< "LIST", "BANNER", "GRID" or "TILE"
  ShopTTime time;
  std::string c_s_time;  ///< "Y": show and run the countdown
  std::vector<ShopData> data;
  int c_id = 0;  ///< header colour: 1 blue, else yellow
};

/// The categories the screens treat specially.
constexpr int kEnergyCategory = 3;
constexpr int kCoinsCategory = 4;
constexpr int kSurfersCategory = 5;

/// Reads a "shop" array of categories; members that are not objects are left out, fields that cannot
/// be read keep their defaults, so a malformed reply shows what it can and never throws.
std::vector<Shop> ReadShops(const nlohmann::json& shop);
/// Reads a "shop" array of products (the reply for one category).
std::vector<ShopData> ReadShopData(const nlohmann::json& shop);

/// The panel asset of a layout; empty when the layout names none.
std::string PanelKeyOf(const std::string& layoutType);
