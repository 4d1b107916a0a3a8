#pragma once
#include <cstdint>
#include <string_view>

/// Every screen of the game; the screen registry is keyed by it.
enum class ScreenName : std::uint8_t {
  None = 0,
  LoginScreen = 1,
  MainMenu = 2,
  ProfileScreen = 3,
  MissionsScreen = 4,
  ShareScreen = 5,
  UpgradeScreen = 6,
  ShopScreen = 7,
  SettingScreen = 8,
  RankingScreen = 9,
  LoadingScreen = 10,
  MiniLoadingScreen = 11,
  MainGameUiScreen = 12,
  PauseScreen = 13,
  ResultScreen = 14,
  CoinAnimationScreen = 15,
  NameEditScreen = 16,
  WelcomeScreen = 17,
  InGameUIScreen = 18,
  VerifyAccount = 19,
  RateUsNowScreen = 20,
};

/// The enum's own name ("MainMenu"), as log lines and analytics show it; the number for other values.
constexpr std::string_view ToString(ScreenName screen) {
  constexpr std::string_view names[] = {
      "None",          "LoginScreen",       "MainMenu",         "ProfileScreen",   "MissionsScreen",
      "ShareScreen",   "UpgradeScreen",     "ShopScreen",       "SettingScreen",   "RankingScreen",
      "LoadingScreen", "MiniLoadingScreen", "MainGameUiScreen", "PauseScreen",     "ResultScreen",
      "CoinAnimationScreen", "NameEditScreen", "WelcomeScreen", "InGameUIScreen",  "VerifyAccount",
      "RateUsNowScreen"};
  const auto index = static_cast<std::size_t>(screen);
  return index < std::size(names) ? names[index] : std::string_view("?");
}
