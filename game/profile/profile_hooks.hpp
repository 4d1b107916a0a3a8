#pragma once
#include <functional>

#include "game/frame/missing_hook.hpp"

/// Where the profile reaches the store's mini store, which joins the lobby after it. Until the store
/// sets it, a short balance opens nothing (and warns once).
struct ProfileHooks {
  /// Mini store categories the profile opens.
  static constexpr int kCoinsCategory = 4;
  static constexpr int kEnergyCategory = 3;

  /// Fetches the mini store's products of `category` and opens it.
  static inline std::function<void(int category)> getMiniStoreDetailsFromServer;

  static void GetMiniStoreDetailsFromServer(int category) {
    CallHook(getMiniStoreDetailsFromServer, "ProfileHooks::getMiniStoreDetailsFromServer", category);
  }
  static void Reset() { getMiniStoreDetailsFromServer = nullptr; }
};
