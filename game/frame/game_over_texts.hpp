#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tl {
class Resources;
}

/// The wipe-out reasons the game-over panel shows, in groups by obstacle id: the settings asset
/// "GameOverTexts", {"msg": [{"msg": ["line", ...]}, ...]}. A hit picks the group of the obstacle
/// that caused it and a random line of that group.
struct GameOverTexts {
  static constexpr const char* kResourceName = "GameOverTexts";

  struct Group {
    std::vector<std::string> msg;
  };
  std::vector<Group> msg;

  /// Reads the asset from `resources` (the engine's when null). A missing or damaged asset gives no
  /// groups and a log line.
  static GameOverTexts Load(const tl::Resources* resources = nullptr);

  /// A uniformly random line of group `group` (from the engine's random source), or nothing when the
  /// group does not exist or is empty.
  std::optional<std::string> RandomLine(int group) const;

  /// Loads the asset and sets the run hub's game-over text to a random line of the obstacle's group.
  /// Without such a line the text stays as it was (the default reason) and the gap is logged. False
  /// when no text was set (no line, or no hub).
  static bool ChooseGameOverText(int obstacle);
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GameOverTexts::Group, msg)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GameOverTexts, msg)
