/*
 * Writes a catalogue as JSON text, reads it back, and works out which bundles an asset needs.
 * Parse collects the bundles before the assets, because each asset is checked against the bundle
 * names already read, and it stops at the first problem with a message and no catalogue. The
 * lookups then work on the two maps alone: BundlesFor starts from FindAsset and follows the
 * dependency lists.
 */
#include "engine/assets/catalog.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/asset_key.hpp"
#include "engine/assets/sha256.hpp"

namespace tl {
namespace {

using nlohmann::json;

// The catalogue stays unset, and ok() turns false only because the message is not empty, so
// callers must pass some text.
CatalogParseResult Fail(std::string message) {
  CatalogParseResult result;
  result.error = std::move(message);
  return result;
}

// Leaves `out` untouched on failure. A size written as 5120.0 is a float to the JSON library and
// is refused.
bool ReadSize(const json& object, std::uint64_t& out) {
  const auto found = object.find("size");
  if (found == object.end() || !found->is_number_integer()) {
    return false;
  }
  // The parser stores non-negative integers as unsigned, so sizes above the signed 64-bit range
  // are still read exactly here. The signed path below is left to turn negative numbers away.
  if (found->is_number_unsigned()) {
    out = found->get<std::uint64_t>();
    return true;
  }
  const auto value = found->get<std::int64_t>();
  if (value < 0) {
    return false;
  }
  out = static_cast<std::uint64_t>(value);
  return true;
}

bool ReadHash(const json& object, std::string& out) {
  const auto found = object.find("sha256");
  if (found == object.end() || !found->is_string() || !IsSha256Hex(found->get_ref<const std::string&>())) {
    return false;
  }
  out = found->get<std::string>();
  return true;
}

}  // namespace

std::string Catalog::ToJson() const {
  json doc = json::object();
  doc["format"] = kFormatVersion;
  // Set even when there are no bundles, so the field is written as {} and Parse, which requires
  // it, accepts the result.
  doc["bundles"] = json::object();
  for (const auto& [name, bundle] : bundles) {
    doc["bundles"][name] = {{"size", bundle.size}, {"sha256", bundle.sha256}, {"dependencies", bundle.dependencies}};
  }
  doc["assets"] = json::object();
  for (const auto& [key, asset] : assets) {
    doc["assets"][key] = {{"bundle", asset.bundle},
                          {"type", AssetTypeName(asset.type)},
                          {"size", asset.size},
                          {"sha256", asset.sha256}};
  }
  return doc.dump(2) + "\n";
}

CatalogParseResult Catalog::Parse(std::string_view text) {
  // The `false` turns exceptions off: malformed text comes back as a discarded value.
  const auto doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    return Fail("catalogue is not a JSON object");
  }
  const auto format = doc.find("format");
  if (format == doc.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFormatVersion) {
    return Fail("catalogue format is not " + std::to_string(kFormatVersion));
  }
  const auto bundlesJson = doc.find("bundles");
  const auto assetsJson = doc.find("assets");
  if (bundlesJson == doc.end() || !bundlesJson->is_object() || assetsJson == doc.end() || !assetsJson->is_object()) {
    return Fail("catalogue needs the objects \"bundles\" and \"assets\"");
  }

  Catalog catalog;
  for (const auto& [name, value] : bundlesJson->items()) {
    if (!IsValidBundleName(name)) {
      return Fail("invalid bundle name \"" + name + "\"");
    }
    CatalogBundle bundle;
    if (!value.is_object() || !ReadSize(value, bundle.size) || !ReadHash(value, bundle.sha256)) {
      return Fail("bundle \"" + name + "\" needs a size and a sha256");
    }
    // A missing list is accepted and means no dependencies.
    if (const auto deps = value.find("dependencies"); deps != value.end()) {
      if (!deps->is_array()) {
        return Fail("bundle \"" + name + "\" dependencies must be an array");
      }
      for (const auto& dep : *deps) {
        if (!dep.is_string()) {
          return Fail("bundle \"" + name + "\" has a dependency that is not a name");
        }
        bundle.dependencies.push_back(dep.get<std::string>());
      }
    }
    catalog.bundles.emplace(name, std::move(bundle));
  }
  // This needs its own pass: a bundle may depend on one that is read after it, so names can be
  // checked only once all are in the map. Longer cycles, such as a to b to a, are accepted.
  for (const auto& [name, bundle] : catalog.bundles) {
    for (const auto& dep : bundle.dependencies) {
      if (dep == name || !catalog.bundles.contains(dep)) {
        return Fail("bundle \"" + name + "\" depends on \"" + dep + "\", which is itself or not listed");
      }
    }
  }

  for (const auto& [key, value] : assetsJson->items()) {
    if (!IsValidAssetKey(key)) {
      return Fail("invalid asset key \"" + key + "\"");
    }
    if (!value.is_object()) {
      return Fail("asset \"" + key + "\" is not an object");
    }
    CatalogAsset asset;
    const auto bundle = value.find("bundle");
    if (bundle == value.end() || !bundle->is_string() || !catalog.bundles.contains(bundle->get<std::string>())) {
      return Fail("asset \"" + key + "\" names no listed bundle");
    }
    asset.bundle = bundle->get<std::string>();
    const auto type = value.find("type");
    // A missing type, a non-string and an unknown name all end as nullopt, so one check covers
    // them.
    const auto parsedType = (type != value.end() && type->is_string())
                                ? ParseAssetType(type->get_ref<const std::string&>())
                                : std::nullopt;
    if (!parsedType) {
      return Fail("asset \"" + key + "\" has no known type");
    }
    asset.type = *parsedType;
    if (!ReadSize(value, asset.size) || !ReadHash(value, asset.sha256)) {
      return Fail("asset \"" + key + "\" needs a size and a sha256");
    }
    catalog.assets.emplace(key, std::move(asset));
  }

  CatalogParseResult result;
  result.catalog = std::move(catalog);
  return result;
}

std::string Catalog::BundleFileName(std::string_view bundle) {
  return std::string(bundle) + ".tlbundle";
}

// The pointer refers into `assets` and lasts until that asset is removed or the catalogue goes
// away.
const CatalogAsset* Catalog::FindAsset(std::string_view key) const {
  const auto found = assets.find(std::string(key));
  return found == assets.end() ? nullptr : &found->second;
}

// If the asset is in a, a depends on b and c, and both of those depend on d, the result is a, b,
// d, c.
std::vector<std::string> Catalog::BundlesFor(std::string_view key) const {
  std::vector<std::string> order;
  const CatalogAsset* asset = FindAsset(key);
  if (asset == nullptr) {
    return order;
  }
  // Depth-first with an explicit stack; the visited set makes a dependency cycle harmless.
  std::set<std::string> visited;
  std::vector<std::string> stack{asset->bundle};
  while (!stack.empty()) {
    std::string name = std::move(stack.back());
    stack.pop_back();
    // Names are marked when popped, not when pushed, so one can wait on the stack twice; the
    // second copy is dropped here.
    if (!visited.insert(name).second) {
      continue;
    }
    // The lookup must come before the move below, which gives up the contents of `name`.
    const auto found = bundles.find(name);
    order.push_back(std::move(name));
    // The maps are public and can be filled without Parse; a bundle that is not listed is still
    // returned, but adds no dependencies.
    if (found != bundles.end()) {
      const auto& deps = found->second.dependencies;
      // Pushed in reverse, so the first dependency listed is the first one popped.
      for (auto dep = deps.rbegin(); dep != deps.rend(); ++dep) {
        stack.push_back(*dep);
      }
    }
  }
  return order;
}

}  // namespace tl
