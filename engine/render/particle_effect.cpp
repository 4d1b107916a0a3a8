/*
 * Loads an effect's JSON from the engine's resources and builds its objects like a prefab. Each
 * failed step leaves through `fail`, which logs the reason, fills `error` and returns null.
 */
#include "engine/render/particle_effect.hpp"

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/resources.hpp"

namespace tl {

GameObject* InstantiateEffect(const std::string& resourcePath, Transform* parent, std::string* error) {
  auto fail = [&](const std::string& why) -> GameObject* {
    Log::Warn("effect \"", resourcePath, "\": ", why);
    if (error) *error = why;
    return nullptr;
  };
  Engine* engine = Engine::TryCurrent();
  const Resources* resources = engine ? engine->Service<Resources>() : nullptr;
  if (!resources) return fail("the engine has no Resources service");
  const std::optional<std::string> text = resources->Load(resourcePath);
  if (!text) return fail("no such resource in " + resources->folder());
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  const json doc = json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("the resource is not a JSON object");
  std::vector<std::string> problems;
  GameObject* effect = Instantiate(doc, parent, &problems);
  // These problems are only logged: `error` stays untouched as long as an object was built.
  for (const std::string& p : problems) Log::Warn("effect \"", resourcePath, "\": ", p);
  if (!effect) return fail("the document builds no object");
  return effect;
}

}  // namespace tl
