#pragma once
#include <cstdint>

/// The store message that names the category a store button opens. The numbers are the ones the
/// main menu's buttons send and log (the coin counter's "+" is 3, the can counter's 2); the store
/// finds its categories by name through StoreCategoryOf, never by these numbers.
enum class ShopId : std::uint8_t { ViewAds = 1, EnergyPack = 2, CoinsPack = 3 };

/// The store category a message scrolls to: the free coins of the ads (0), the energy packs (3) or
/// the coin packs (4); -1 for a value that names none.
constexpr int StoreCategoryOf(ShopId id) {
  switch (id) {
    case ShopId::ViewAds: return 0;
    case ShopId::EnergyPack: return 3;
    case ShopId::CoinsPack: return 4;
  }
  return -1;
}
