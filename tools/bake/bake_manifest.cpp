#include "tools/bake/bake_manifest.hpp"

#include <set>

#include "engine/assets/asset_key.hpp"

namespace tl::bake {
namespace {

// Ordered, so assets bake and report in the order the manifest lists them.
using json = nlohmann::ordered_json;

constexpr int kMaxRasterSide = SpriteInfo::kMaxSide;  // px

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The source kinds each type accepts, by file name ending.
bool SourceFits(AssetType type, std::string_view source) {
  switch (type) {
    case AssetType::Sprite:
    case AssetType::Texture:
      return EndsWith(source, ".svg");
    case AssetType::Audio:
      return EndsWith(source, ".sound.json") || EndsWith(source, ".voice.json");
    case AssetType::Gltf:
      return EndsWith(source, ".glb");
    case AssetType::Material:
    case AssetType::Json:
    case AssetType::Prefab:
      return EndsWith(source, ".json");
    case AssetType::Text:
      return true;
  }
  return false;
}

class EntryReader {
 public:
  EntryReader(const json& entry, std::string where, std::vector<std::string>& errors)
      : entry(entry), where(std::move(where)), errors(errors) {}

  void Fail(const std::string& message) {
    errors.push_back("bundles.json: " + where + ": " + message);
    ok = false;
  }

  bool Int(const json& value, int low, int high, int& out) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < low || value.get<std::int64_t>() > high) {
      return false;
    }
    out = static_cast<int>(value.get<std::int64_t>());
    return true;
  }

  const json& entry;
  std::string where;
  std::vector<std::string>& errors;
  bool ok = true;
};

std::optional<AssetSpec> ReadAsset(const json& entry, const std::string& bundle, std::size_t index,
                                   std::vector<std::string>& errors) {
  EntryReader reader(entry, "bundle \"" + bundle + "\" asset " + std::to_string(index), errors);
  if (!entry.is_object()) {
    reader.Fail("must be an object");
    return std::nullopt;
  }
  static const std::set<std::string> kFields{"key", "source", "type", "size", "pixelsPerUnit", "pivot", "border"};
  for (const auto& [name, value] : entry.items()) {
    if (!kFields.contains(name)) {
      reader.Fail("unknown field \"" + name + "\"");
    }
  }
  AssetSpec spec;
  spec.bundle = bundle;
  spec.settings = entry.dump();
  const auto source = entry.find("source");
  // Sources obey the key rules, which keeps them inside the content folder.
  if (source == entry.end() || !source->is_string() || !IsValidAssetKey(source->get_ref<const std::string&>())) {
    reader.Fail("\"source\" must be a relative path inside the content folder");
    return std::nullopt;
  }
  spec.source = source->get<std::string>();
  reader.where = spec.source;

  const auto key = entry.find("key");
  if (key == entry.end()) {
    spec.key = BakeManifest::DefaultKey(spec.source);
  } else if (key->is_string()) {
    spec.key = key->get<std::string>();
  }
  if (!IsValidAssetKey(spec.key)) {
    reader.Fail("invalid asset key \"" + spec.key + "\"");
  }

  const auto type = entry.find("type");
  const auto parsedType = (type != entry.end() && type->is_string())
                              ? ParseAssetType(type->get_ref<const std::string&>())
                              : std::nullopt;
  if (!parsedType) {
    reader.Fail("\"type\" must be one of sprite, texture, material, audio, text, json, prefab, gltf");
    return std::nullopt;
  }
  spec.type = *parsedType;
  if (!SourceFits(spec.type, spec.source)) {
    reader.Fail("a " + std::string(AssetTypeName(spec.type)) + " cannot be made from this kind of file");
  }

  const bool raster = spec.type == AssetType::Sprite || spec.type == AssetType::Texture;
  if (const auto size = entry.find("size"); size != entry.end()) {
    if (!raster || !size->is_array() || size->size() != 2 || !reader.Int((*size)[0], 1, kMaxRasterSide, spec.width) ||
        !reader.Int((*size)[1], 1, kMaxRasterSide, spec.height)) {
      reader.Fail("\"size\" is [width, height] in px, 1 to " + std::to_string(kMaxRasterSide) +
                  ", for sprites and textures");
    }
  } else if (raster) {
    reader.Fail("an SVG needs its raster \"size\": [width, height] in px");
  }

  const bool hasSpriteFields = entry.contains("pixelsPerUnit") || entry.contains("pivot") || entry.contains("border");
  if (hasSpriteFields && spec.type != AssetType::Sprite) {
    reader.Fail("\"pixelsPerUnit\", \"pivot\" and \"border\" are for sprites only");
  }
  if (spec.type == AssetType::Sprite && reader.ok) {
    // The sprite's own parser checks the ranges; the raster size is the sprite's size.
    json info = {{"width", spec.width}, {"height", spec.height}};
    for (const char* field : {"pixelsPerUnit", "pivot", "border"}) {
      if (entry.contains(field)) {
        info[field] = entry[field];
      }
    }
    std::string error;
    const auto parsed = SpriteInfo::Parse(info.dump(), error);
    if (!parsed) {
      reader.Fail(error);
    } else {
      spec.sprite = *parsed;
    }
  }
  if (!reader.ok) {
    return std::nullopt;
  }
  return spec;
}

}  // namespace

std::string BakeManifest::DefaultKey(std::string_view source) {
  const std::size_t slash = source.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = source.find('.', nameStart);
  return std::string(source.substr(0, dot));
}

std::optional<BakeManifest> BakeManifest::Parse(std::string_view text, std::vector<std::string>& errors) {
  const std::size_t errorsBefore = errors.size();
  const auto doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_object()) {
    errors.push_back("bundles.json: must be a JSON object with an object \"bundles\"");
    return std::nullopt;
  }
  BakeManifest manifest;
  std::set<std::string> keys;
  for (const auto& [name, bundleJson] : doc["bundles"].items()) {
    if (!IsValidBundleName(name)) {
      errors.push_back("bundles.json: invalid bundle name \"" + name + "\"");
      continue;
    }
    if (!bundleJson.is_object() || !bundleJson.contains("assets") || !bundleJson["assets"].is_array()) {
      errors.push_back("bundles.json: bundle \"" + name + "\" needs an array \"assets\"");
      continue;
    }
    BundleSpec bundle;
    if (const auto deps = bundleJson.find("dependencies"); deps != bundleJson.end()) {
      if (!deps->is_array()) {
        errors.push_back("bundles.json: bundle \"" + name + "\" dependencies must be an array of bundle names");
      } else {
        for (const auto& dep : *deps) {
          if (!dep.is_string() || !IsValidBundleName(dep.get_ref<const std::string&>()) ||
              dep.get<std::string>() == name) {
            errors.push_back("bundles.json: bundle \"" + name + "\" has an invalid dependency " + dep.dump());
          } else {
            bundle.dependencies.push_back(dep.get<std::string>());
          }
        }
      }
    }
    for (const auto& [field, value] : bundleJson.items()) {
      if (field != "assets" && field != "dependencies") {
        errors.push_back("bundles.json: bundle \"" + name + "\" has an unknown field \"" + field + "\"");
      }
    }
    const auto& assets = bundleJson["assets"];
    for (std::size_t i = 0; i < assets.size(); ++i) {
      auto spec = ReadAsset(assets[i], name, i, errors);
      if (!spec) {
        continue;
      }
      if (!keys.insert(spec->key).second) {
        errors.push_back("bundles.json: " + spec->source + ": asset key \"" + spec->key + "\" is used twice");
        continue;
      }
      manifest.assets.push_back(std::move(*spec));
    }
    manifest.bundles.emplace(name, std::move(bundle));
  }
  for (const auto& [name, bundle] : manifest.bundles) {
    for (const auto& dep : bundle.dependencies) {
      if (!manifest.bundles.contains(dep)) {
        errors.push_back("bundles.json: bundle \"" + name + "\" depends on \"" + dep + "\", which is not listed");
      }
    }
  }
  if (errors.size() != errorsBefore) {
    return std::nullopt;
  }
  return manifest;
}

}  // namespace tl::bake
