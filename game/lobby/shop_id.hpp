#pragma once
#include <cstdint>

/// The store message that names the category a store button opens.
enum class ShopId : std::uint8_t { ViewAds = 1, CoinsPack = 2, EnergyPack = 3 };
