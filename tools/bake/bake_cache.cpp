/*
 * Converts the baker's cache to JSON text and back. Parse rejects the whole text when its frame or
 * tool version is wrong, but drops only the single entry when an asset or bundle name is bad, so
 * one damaged record costs one re-bake. ToJson writes the same shape that Parse demands.
 */
#include "tools/bake/bake_cache.hpp"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_key.hpp"
#include "engine/assets/sha256.hpp"

namespace tl::bake {

BakeCache BakeCache::Parse(const std::string& text, const std::string& toolVersion) {
  BakeCache cache;
  cache.tool = toolVersion;
  // With exceptions turned off, malformed text yields a discarded value, which the next condition
  // tests first.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || doc.value("tool", std::string()) != toolVersion ||
      !doc.contains("assets") || !doc["assets"].is_object() || !doc.contains("bundles") || !doc["bundles"].is_array()) {
    return cache;
  }
  for (const auto& [key, value] : doc["assets"].items()) {
    if (!IsValidAssetKey(key) || !value.is_object()) {
      continue;
    }
    CachedAsset asset;
    asset.input = value.value("input", std::string());
    asset.bundle = value.value("bundle", std::string());
    asset.data = value.value("data", std::string());
    asset.meta = value.value("meta", std::string());
    if (IsSha256Hex(asset.input) && IsValidBundleName(asset.bundle) && IsSha256Hex(asset.data) &&
        IsSha256Hex(asset.meta)) {
      cache.assets.emplace(key, std::move(asset));
    }
  }
  for (const auto& bundle : doc["bundles"]) {
    if (bundle.is_string() && IsValidBundleName(bundle.get_ref<const std::string&>())) {
      cache.bundles.insert(bundle.get<std::string>());
    }
  }
  return cache;
}

std::string BakeCache::ToJson() const {
  nlohmann::json doc;
  doc["tool"] = tool;
  // Set even when there are no assets, because Parse refuses a text without an "assets" object.
  doc["assets"] = nlohmann::json::object();
  for (const auto& [key, asset] : assets) {
    doc["assets"][key] = {{"input", asset.input}, {"bundle", asset.bundle}, {"data", asset.data}, {"meta", asset.meta}};
  }
  doc["bundles"] = bundles;
  return doc.dump(2) + "\n";
}

}  // namespace tl::bake
