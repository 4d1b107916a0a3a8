/*
 * Puts a random line from the settings asset into the hub's game-over text. Choosing a text loads
 * and parses the asset anew each time, since nothing is cached here. A failed load gives an empty
 * value, so the lookup finds no group and the text is left alone.
 */
#include "game/frame/game_over_texts.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/random.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/resources.hpp"
#include "game/frame/game_manager.hpp"

GameOverTexts GameOverTexts::Load(const tl::Resources* resources) {
  if (!resources) {
    tl::Engine* engine = tl::Engine::TryCurrent();
    resources = engine ? engine->Service<tl::Resources>() : nullptr;
  }
  if (!resources) {
    tl::Log::Error("No build resources: the settings asset ", kResourceName, " cannot be read");
    return {};
  }
  const std::optional<std::string> bytes = resources->Load(kResourceName);
  if (!bytes) {
    tl::Log::Error("The settings asset ", kResourceName, " is missing");
    return {};
  }
  // With exceptions off, malformed text parses to a discarded value, which is no object either, so
  // one test covers both cases.
  const nlohmann::json doc = nlohmann::json::parse(*bytes, nullptr, false);
  if (!doc.is_object()) {
    tl::Log::Error("The settings asset ", kResourceName, " is damaged: not a JSON object");
    return {};
  }
  // A missing "msg" key just leaves an empty list, but a value of the wrong type, such as a number
  // in place of a line, throws and drops the whole asset.
  try {
    return doc.get<GameOverTexts>();
  } catch (const nlohmann::json::exception& e) {
    tl::Log::Error("The settings asset ", kResourceName, " is damaged: ", e.what());
    return {};
  }
}

std::optional<std::string> GameOverTexts::RandomLine(int group) const {
  if (group < 0 || static_cast<std::size_t>(group) >= msg.size()) return std::nullopt;
  const std::vector<std::string>& lines = msg[static_cast<std::size_t>(group)].msg;
  if (lines.empty()) return std::nullopt;
  return lines[static_cast<std::size_t>(tl::Random::Range(0, static_cast<int>(lines.size())))];
}

bool GameOverTexts::ChooseGameOverText(int obstacle) {
  const std::optional<std::string> line = Load().RandomLine(obstacle);
  if (!line) {
    tl::Log::Warn(kResourceName, " has no line for obstacle ", obstacle, "; the game-over text stays as it was");
    return false;
  }
  if (GameManager::instance) GameManager::instance->gameOverText = *line;
  return GameManager::instance != nullptr;
}
