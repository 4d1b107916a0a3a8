#pragma once

/// What follows a game-scene load or unload.
enum class ScreenLoadEnum : int {
  MainMenu = 0,
  ProfileScreen = 1,
  Game = 2,
  Restart = 3,
};
