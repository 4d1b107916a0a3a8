/*
 * Turns a JSON document into groups, exposed volume parameters and snapshots of an audio mixer.
 * Load reads the text from the engine's resources, picks the mixer by the name in the document and
 * hands both to Apply. Apply walks the three sections once to check them and a second time to add
 * them, groups first because the exposed parameters look their groups up in the mixer. A failure
 * comes back as false with a reason, which Load logs before it returns null.
 */
#include "game/audio/audio_mixer_document.hpp"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_system.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/resources.hpp"

namespace Quillmere::AudioPooling {

using nlohmann::json;

bool AudioMixerDocument::Apply(const json& doc, tl::AudioMixer& mixer, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!doc.is_object()) return fail("the mixer is not a JSON object");
  // A section that is absent counts as empty, so a bare {} passes and adds nothing.
  const json groups = doc.value("groups", json::array());
  const json exposed = doc.value("exposed", json::object());
  const json snapshots = doc.value("snapshots", json::object());
  if (!groups.is_array() || !exposed.is_object() || !snapshots.is_object()) {
    return fail("\"groups\" must be a list, \"exposed\" and \"snapshots\" objects");
  }
  // Checked whole before anything is added, so a bad document leaves the mixer as it was.
  std::map<std::string, std::string> parents{{mixer.master()->name(), ""}};
  for (const json& g : groups) {
    if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) return fail("a group has no name");
    if (g.contains("parent") && !g["parent"].is_string()) return fail("a group's parent is not a name");
    const std::string parent = g.contains("parent") ? g["parent"].get<std::string>() : mixer.master()->name();
    // `parents` fills up as the list is walked, so a parent has to come before its child or be in
    // the mixer already. On a fresh mixer "Music" followed by "MusicMix" under it passes, while
    // the reverse order fails.
    if (!parents.count(parent) && !mixer.FindGroup(parent))
      return fail("group \"" + g["name"].get<std::string>() + "\" has an unknown parent");
    parents[g["name"].get<std::string>()] = parent;
  }
  for (auto it = exposed.begin(); it != exposed.end(); ++it) {
    if (!it->is_string() || (!parents.count(it->get<std::string>()) && !mixer.FindGroup(it->get<std::string>()))) {
      return fail("exposed parameter \"" + it.key() + "\" names no group");
    }
  }
  for (auto it = snapshots.begin(); it != snapshots.end(); ++it) {
    if (!it->is_object()) return fail("snapshot \"" + it.key() + "\" is not an object");
    for (auto g = it->begin(); g != it->end(); ++g) {
      if (!g->is_number() || !std::isfinite(g->get<double>()))
        return fail("snapshot \"" + it.key() + "\" has a bad value");
    }
  }
  for (const json& g : groups) {
    const std::string name = g["name"].get<std::string>();
    mixer.AddGroup(name, mixer.FindGroup(parents[name]));
  }
  for (auto it = exposed.begin(); it != exposed.end(); ++it) {
    mixer.ExposeVolume(it.key(), mixer.FindGroup(it->get<std::string>()));
  }
  for (auto it = snapshots.begin(); it != snapshots.end(); ++it) {
    // A name the mixer already has keeps its values, so applying a document with changed numbers
    // again does not alter that snapshot.
    if (mixer.FindSnapshot(it.key())) continue;
    std::map<std::string, float> db;
    for (auto g = it->begin(); g != it->end(); ++g) db[g.key()] = g->get<float>();
    mixer.AddSnapshot(it.key(), std::move(db));
  }
  return true;
}

tl::AudioMixer* AudioMixerDocument::Load(const std::string& resourcePath) {
  const tl::Engine* engine = tl::Engine::TryCurrent();
  const tl::Resources* resources = engine ? engine->Service<tl::Resources>() : nullptr;
  std::optional<std::string> text = resources ? resources->Load(resourcePath) : std::nullopt;
  if (!text) {
    tl::Log::Error("The mixer \"", resourcePath, "\" is missing");
    return nullptr;
  }
  // With exceptions turned off, bad syntax yields a discarded value that is not an object: the
  // name falls back to "Main" and Apply then refuses the document.
  const json doc = json::parse(*text, nullptr, false);
  const std::string name =
      doc.is_object() && doc.value("name", json()).is_string() ? doc["name"].get<std::string>() : "Main";
  tl::AudioMixer& mixer = tl::AudioSystem::Get().Mixer(name);
  std::string error;
  if (!Apply(doc, mixer, &error)) {
    tl::Log::Error("The mixer \"", resourcePath, "\" is not readable: ", error);
    return nullptr;
  }
  return &mixer;
}

}  // namespace Quillmere::AudioPooling
