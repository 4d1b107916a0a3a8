/*
 * Turns the text of bundles.json into a list of assets, each with its bundle, and a map of bundles
 * with their dependencies. Parse walks the bundles once: ordinary entries become specs at once
 * through ReadAsset, while entries that name an asset list are kept as claims by ReadListClaim.
 * ExpandList shares out the lists only after that walk, because several bundles can divide one
 * list. Both routes end in the same key set, so a key is unique across all bundles. Mistakes are
 * gathered as messages, and a single one is enough for Parse to return no manifest.
 */
#include "tools/bake/bake_manifest.hpp"

#include <set>

#include "engine/assets/asset_key.hpp"

namespace tl::bake {
namespace {

// Ordered, so assets bake and report in the order the manifest lists them.
using json = nlohmann::ordered_json;

constexpr int kMaxRasterSide = SpriteInfo::kMaxSide;  // px

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The length test comes first because the unsigned subtraction would wrap for a text shorter
  // than the suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The source kinds each type accepts, by file name ending.
bool SourceFits(AssetType type, std::string_view source) {
  switch (type) {
    case AssetType::Sprite:
    case AssetType::Texture:
      return EndsWith(source, ".svg") || EndsWith(source, ".png");
    // Audio needs the double ending, so a plain "hit.json" is refused here. The reverse does not
    // hold: "hit.sound.json" also ends in ".json" and passes as a material, json or prefab.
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
  // Reached only by a value that none of the cases names.
  return false;
}

// Gathers the mistakes of one entry. Fail does not stop the reading: it clears `ok`, so the caller
// can go on and report further mistakes, then give up at the end. The reader holds references to
// the entry and the error list, so both must outlive it.
class EntryReader {
 public:
  EntryReader(const json& entry, std::string where, std::vector<std::string>& errors)
      : entry(entry), where(std::move(where)), errors(errors) {}

  void Fail(const std::string& message) {
    errors.push_back("bundles.json: " + where + ": " + message);
    ok = false;
  }

  // Compares in 64 bits before narrowing: 4294967297 would become 1 as a 32-bit int and slip
  // through a range of 1 and up. On failure `out` is left as it was and no message is added; that
  // is up to the caller.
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

// Returns early only where the later checks would have nothing to work on: no object, no usable
// source or no known type. Other mistakes are collected, so one run reports as many as it can.
std::optional<AssetSpec> ReadAsset(const json& entry, const std::string& bundle, std::size_t index,
                                   std::vector<std::string>& errors) {
  EntryReader reader(entry, "bundle \"" + bundle + "\" asset " + std::to_string(index), errors);
  if (!entry.is_object()) {
    reader.Fail("must be an object");
    return std::nullopt;
  }
  static const std::set<std::string> kFields{"key", "source", "type", "size", "pixelsPerUnit", "pivot", "border"};
  // Reporting unknown names catches a misspelled optional field, which would otherwise be ignored
  // without a word.
  for (const auto& [name, value] : entry.items()) {
    if (!kFields.contains(name)) {
      reader.Fail("unknown field \"" + name + "\"");
    }
  }
  AssetSpec spec;
  spec.bundle = bundle;
  // The settings are the whole entry as text. Since the JSON type keeps the order of fields,
  // reordering them changes this string just as a new value does.
  spec.settings = entry.dump();
  const auto source = entry.find("source");
  // Sources obey the key rules, which keeps them inside the content folder.
  if (source == entry.end() || !source->is_string() || !IsValidAssetKey(source->get_ref<const std::string&>())) {
    reader.Fail("\"source\" must be a relative path inside the content folder");
    return std::nullopt;
  }
  spec.source = source->get<std::string>();
  // Later messages name the source file, which is easier to find in the manifest than the entry's
  // index.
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

  // Only an SVG source needs a size from the manifest, as it has no pixel dimensions to bake at
  // until one is chosen; a PNG brings its own.
  const bool raster = spec.type == AssetType::Sprite || spec.type == AssetType::Texture;
  const bool png = EndsWith(spec.source, ".png");
  if (const auto size = entry.find("size"); size != entry.end()) {
    if (png) {
      // The order of these tests matters: the value must be known to be an array of two before its
      // elements are read. If the height is refused, the width is already stored, but the spec is
      // then thrown away because `ok` is false.
      reader.Fail("a PNG keeps its own size: leave out \"size\"");
    } else if (!raster || !size->is_array() || size->size() != 2 ||
               !reader.Int((*size)[0], 1, kMaxRasterSide, spec.width) ||
               !reader.Int((*size)[1], 1, kMaxRasterSide, spec.height)) {
      reader.Fail("\"size\" is [width, height] in px, 1 to " + std::to_string(kMaxRasterSide) +
                  ", for sprites and textures");
    }
  } else if (raster && !png) {
    reader.Fail("an SVG needs its raster \"size\": [width, height] in px");
  }

  const bool hasSpriteFields = entry.contains("pixelsPerUnit") || entry.contains("pivot") || entry.contains("border");
  if (hasSpriteFields && spec.type != AssetType::Sprite) {
    reader.Fail("\"pixelsPerUnit\", \"pivot\" and \"border\" are for sprites only");
  }
  // Skipped after any earlier mistake, since a refused size leaves no usable width and height and
  // would draw a second message for the same fault.
  if (spec.type == AssetType::Sprite && reader.ok) {
    // The sprite's own parser checks the ranges; the raster size is the sprite's size. A PNG's size is
    // known once it is read, so its border is checked again then.
    json info = {{"width", png ? kMaxRasterSide : spec.width}, {"height", png ? kMaxRasterSide : spec.height}};
    // Only fields that the entry has are passed on, so how to treat an absent one is left to
    // SpriteInfo::Parse.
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

// An entry that takes its assets from a generator's asset list: those whose keys fit one of its
// patterns, or, without patterns, every asset that no other entry of the same list takes.
struct ListClaim {
  std::string bundle;
  std::string list;  ///< source of the asset list
  std::vector<std::string> patterns;
};

std::optional<ListClaim> ReadListClaim(const json& entry, const std::string& bundle, std::size_t index,
                                       std::vector<std::string>& errors) {
  EntryReader reader(entry, "bundle \"" + bundle + "\" asset " + std::to_string(index), errors);
  for (const auto& [name, value] : entry.items()) {
    if (name != "manifest" && name != "match") {
      reader.Fail("unknown field \"" + name + "\" (an asset list entry has \"manifest\" and \"match\")");
    }
  }
  ListClaim claim;
  claim.bundle = bundle;
  // The caller has already checked that the entry is an object with a "manifest" field. Reading a
  // missing key from a const JSON object is undefined, so that check must stay ahead of this call.
  const json& list = entry["manifest"];
  if (!list.is_string() || !IsValidAssetKey(list.get_ref<const std::string&>()) ||
      !EndsWith(list.get_ref<const std::string&>(), ".json")) {
    reader.Fail("\"manifest\" must be the relative path of a .json asset list");
    return std::nullopt;
  }
  claim.list = list.get<std::string>();
  if (const auto match = entry.find("match"); match != entry.end()) {
    // An empty array is refused rather than read as no patterns, because a claim without patterns
    // takes everything left over in the list.
    if (!match->is_array() || match->empty()) {
      reader.Fail("\"match\" must be a non-empty array of key patterns");
    } else {
      for (const auto& pattern : *match) {
        if (!pattern.is_string() || pattern.get_ref<const std::string&>().empty()) {
          reader.Fail("\"match\" patterns must be non-empty strings");
        } else {
          claim.patterns.push_back(pattern.get<std::string>());
        }
      }
    }
  }
  if (!reader.ok) {
    return std::nullopt;
  }
  return claim;
}

// The assets of one asset list ({"assets": [{"key", "file", "type", ...}]}, files relative to the list's
// folder), each given to the bundle of the entry that takes it.
void ExpandList(const std::string& list, const std::string& text, const std::vector<const ListClaim*>& claims,
                std::vector<AssetSpec>& out, std::vector<std::string>& errors) {
  const std::string where = "bundles.json: " + list + ": ";
  const auto doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array()) {
    errors.push_back(where + "must be a JSON object with an array \"assets\"");
    return;
  }
  // The one claim without patterns, if there is one. It is looked up before any asset is handed
  // out, so two such claims stop the whole list instead of giving an error for each leftover
  // asset.
  const ListClaim* rest = nullptr;
  for (const ListClaim* claim : claims) {
    if (claim->patterns.empty()) {
      if (rest != nullptr) {
        errors.push_back(where + "is taken without \"match\" by the bundles \"" + rest->bundle + "\" and \"" +
                         claim->bundle + "\"; only one entry may take the rest");
        return;
      }
      rest = claim;
    }
  }
  // Keeps the slash, so a file name can be appended directly: "art/ui/list.json" gives "art/ui/",
  // and a list at the top of the content folder gives an empty prefix.
  const std::size_t slash = list.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : list.substr(0, slash + 1);
  const auto& assets = doc["assets"];
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const json& asset = assets[i];
    const std::string at = where + "asset " + std::to_string(i) + ": ";
    if (!asset.is_object() || !asset.contains("key") || !asset["key"].is_string() || !asset.contains("file") ||
        !asset["file"].is_string() || !asset.contains("type") || !asset["type"].is_string()) {
      errors.push_back(at + "needs the strings \"key\", \"file\" and \"type\"");
      continue;
    }
    AssetSpec spec;
    spec.key = asset["key"].get<std::string>();
    spec.source = folder + asset["file"].get<std::string>();
    if (!IsValidAssetKey(spec.key)) {
      errors.push_back(at + "invalid asset key \"" + spec.key + "\"");
      continue;
    }
    // Both forms must pass the key rules. The name as written has to stay inside the list's
    // folder, and the joined path has to be a valid source in the content folder.
    if (!IsValidAssetKey(asset["file"].get_ref<const std::string&>()) || !IsValidAssetKey(spec.source)) {
      errors.push_back(at + "\"file\" must be a relative path inside the list's folder");
      continue;
    }
    const auto type = ParseAssetType(asset["type"].get_ref<const std::string&>());
    if (!type) {
      errors.push_back(at + "unknown type \"" + asset["type"].get<std::string>() + "\"");
      continue;
    }
    // An SVG would pass SourceFits for a sprite or texture, but a list entry has no raster size to
    // give it, so only PNGs are taken here.
    if (!SourceFits(*type, spec.source) ||
        ((*type == AssetType::Sprite || *type == AssetType::Texture) && !EndsWith(spec.source, ".png"))) {
      errors.push_back(at + "a " + asset["type"].get<std::string>() + " cannot be made from " + spec.source +
                       " without settings; list it in bundles.json");
      continue;
    }
    spec.type = *type;
    const ListClaim* owner = nullptr;
    for (const ListClaim* claim : claims) {
      bool fits = false;
      for (const auto& pattern : claim->patterns) {
        fits = fits || BakeManifest::KeyMatches(pattern, spec.key);
      }
      if (!fits) {
        continue;
      }
      if (owner != nullptr) {
        errors.push_back(at + "\"" + spec.key + "\" is matched by the bundles \"" + owner->bundle + "\" and \"" +
                         claim->bundle + "\"");
      }
      owner = claim;
    }
    owner = owner != nullptr ? owner : rest;
    // An asset that nobody takes is an error, so an addition to a generator's list cannot drop out
    // of the bundles unnoticed.
    if (owner == nullptr) {
      errors.push_back(at + "\"" + spec.key + "\" is taken by no bundle");
      continue;
    }
    spec.bundle = owner->bundle;
    // The settings stand for what makes the asset: a new description alone does not re-bake it.
    spec.settings = json{{"key", spec.key}, {"source", spec.source}, {"type", std::string(AssetTypeName(spec.type))}}.dump();
    out.push_back(std::move(spec));
  }
}

}  // namespace

// Cuts at the first dot of the file name, not the last, and ignores dots in folder names:
// "ui/icons.v2/star.sound.json" becomes "ui/icons.v2/star". Without a dot in the name the source
// is returned whole.
std::string BakeManifest::DefaultKey(std::string_view source) {
  const std::size_t slash = source.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = source.find('.', nameStart);
  return std::string(source.substr(0, dot));
}

bool BakeManifest::KeyMatches(std::string_view pattern, std::string_view key) {
  // Greedy match with backtracking to the last '*': linear enough for short keys and patterns.
  std::size_t p = 0, k = 0, star = std::string_view::npos, resume = 0;
  while (k < key.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // Notes where the star is and lets it match nothing at first; `resume` is the key position
      // at which the text after the star is tried.
      star = p++;
      resume = k;
    } else if (p < pattern.size() && pattern[p] == key[k]) {
      ++p;
      ++k;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star swallows one more character and the rest of the pattern starts
      // again. For "a*bc" against "abbc", "bc" is tried at position 1, fails on the second 'b',
      // and matches at position 2. Earlier stars need no second try, since the last one can absorb
      // whatever they could.
      p = star + 1;
      k = ++resume;
    } else {
      return false;
    }
  }
  // The key is used up, so what remains of the pattern may only be stars, each matching nothing.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

std::optional<BakeManifest> BakeManifest::Parse(std::string_view text, std::vector<std::string>& errors,
                                                const SourceReader& readSource) {
  // The caller's list may already hold messages, so success is judged by whether this call added
  // more.
  const std::size_t errorsBefore = errors.size();
  const auto doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_object()) {
    errors.push_back("bundles.json: must be a JSON object with an object \"bundles\"");
    return std::nullopt;
  }
  BakeManifest manifest;
  std::set<std::string> keys;
  std::vector<ListClaim> claims;
  // The first use of a key wins and the later one is reported. Listed assets are added after all
  // ordinary entries, so in a clash between the two the message names the listed file.
  auto add = [&](AssetSpec spec) {
    if (!keys.insert(spec.key).second) {
      errors.push_back("bundles.json: " + spec.source + ": asset key \"" + spec.key + "\" is used twice");
      return;
    }
    manifest.assets.push_back(std::move(spec));
  };
  for (const auto& [name, bundleJson] : doc["bundles"].items()) {
    if (!IsValidBundleName(name)) {
      errors.push_back("bundles.json: invalid bundle name \"" + name + "\"");
      continue;
    }
    // A bundle skipped here is absent from the manifest, so a bundle that depends on it gets a
    // message of its own in the dependency check below.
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
      // The presence of "manifest" alone decides the route, so an entry that also has "source" or
      // "key" is read as a list claim and those fields are reported as unknown.
      if (assets[i].is_object() && assets[i].contains("manifest")) {
        if (auto claim = ReadListClaim(assets[i], name, i, errors)) {
          claims.push_back(std::move(*claim));
        }
        continue;
      }
      if (auto spec = ReadAsset(assets[i], name, i, errors)) {
        add(std::move(*spec));
      }
    }
    manifest.bundles.emplace(name, std::move(bundle));
  }
  // Groups the claims by list, so each list is read and shared out once however many bundles draw
  // on it. The pointers lead into `claims`, which must not grow from here on, as that could move
  // its elements.
  std::map<std::string, std::vector<const ListClaim*>> claimsByList;
  for (const auto& claim : claims) {
    claimsByList[claim.list].push_back(&claim);
  }
  for (const auto& [list, listClaims] : claimsByList) {
    // An unset reader and one that returns nothing are handled alike: the list counts as
    // unreadable. A manifest without list entries needs no reader at all.
    const auto text = readSource ? readSource(list) : std::nullopt;
    if (!text) {
      errors.push_back("bundles.json: " + list + ": the asset list cannot be read");
      continue;
    }
    std::vector<AssetSpec> listed;
    ExpandList(list, *text, listClaims, listed, errors);
    for (auto& spec : listed) {
      add(std::move(spec));
    }
  }
  // Runs after all bundles are in the map, so a bundle may depend on one that is listed further
  // down.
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
