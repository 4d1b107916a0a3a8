/*
 * Bakes a content folder step by step: the manifest is parsed, each source is hashed and then
 * either taken from the bundle of the last bake or produced anew, references are checked, and the
 * outputs are written. One BakeRun holds the state, and its steps depend on their order: the asset
 * map filled by BakeAll feeds the checks, and the bundle dependencies the checks find feed the
 * catalogue. Problems are counted instead of ending the bake at the first bad asset, so one run
 * can report many, and writing starts only while the count is zero.
 */
#include "tools/bake/baker.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "engine/assets/bundle.hpp"
#include "engine/assets/catalog.hpp"
#include "engine/assets/material_info.hpp"
#include "engine/assets/sha256.hpp"
#include "engine/assets/sprite_info.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "tools/bake/bake_cache.hpp"
#include "tools/bake/bake_manifest.hpp"
#include "tools/bake/gltf_checker.hpp"
#include "tools/bake/png_info.hpp"
#include "tools/bake/sound_recipe.hpp"
#include "tools/bake/svg_renderer.hpp"
#include "tools/bake/voice_line.hpp"

namespace tl::bake {
namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestName = "bundles.json";
constexpr const char* kCatalogName = "catalog.json";
constexpr const char* kCatalogHashName = "catalog.sha256";
constexpr const char* kCacheName = "bake-cache.json";
// The limit itself is allowed: 268435456 bytes pass, one more is refused.
constexpr std::uintmax_t kMaxSourceBytes = std::uintmax_t{256} << 20;  // 256 MiB
constexpr std::string_view kGeneratedPrefix = "generated/";  // sources of the generated content folder
constexpr const char* kResourcesFolder = "resources";  // the build's resources, shipped beside the bundles
// Folders of the resources that hold prefab documents: screens and parts, and the run's effects.
constexpr const char* kResourceDocumentFolders[] = {"prefabs", "GameVfx"};

// An empty file gives an empty string, which is a valid result; a file that cannot be opened gives
// nothing. Callers must keep the two apart.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  return bytes.str();
}

// Unchanged and Written are kept apart because only Written counts as a changed file in the
// report.
enum class WriteOutcome { Unchanged, Written, Failed };

// Replaces the file only when its bytes differ, through a temporary file and a rename, so readers
// never see half a bundle and an unchanged file keeps its time stamp.
WriteOutcome WriteIfChanged(const fs::path& path, const std::string& bytes, std::string& error) {
  if (const auto existing = ReadWholeFile(path); existing && *existing == bytes) {
    return WriteOutcome::Unchanged;
  }
  // The temporary file lies beside its target, so the rename stays within one file system, and the
  // process id keeps two bakes running at once from sharing it.
  const fs::path temp = path.string() + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so the stream is tested only afterwards; a full
    // disk may show up no earlier than here.
    out.close();
    if (!out) {
      error = "cannot write " + temp.string();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return WriteOutcome::Failed;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    // The message is built before the clean-up call below, which reuses ec and would overwrite the
    // reason.
    error = "cannot replace " + path.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return WriteOutcome::Failed;
  }
  return WriteOutcome::Written;
}

// One asset on its way from source to bundle. The spec pointer points into manifest.assets, so
// that vector must not change once BakeAll has started.
struct BakedAsset {
  const AssetSpec* spec = nullptr;
  std::string data;
  std::string meta;
  bool fromCache = false;
  std::string inputHash;
};

// Serves a single bake: counters, lent keys and maps start empty and are not reset for a second
// run. It keeps references to the options and both streams, which must outlive it.
class BakeRun {
 public:
  BakeRun(const BakeOptions& options, std::ostream& progress, std::ostream& errors)
      : options(options),
        progress(progress),
        errorOut(errors),
        contentDir(options.contentDir),
        generatedDir(options.generatedDir),
        outDir(options.outDir) {}

  // Each way out goes through Finish, which also takes lent documents back out of the prefab
  // library. CheckReferences comes before CheckResourceDocuments because it lends the bundle
  // prefabs that resource documents may nest.
  BakeReport Run() {
    if (!LoadManifest()) {
      return Finish();
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
      Error(outDir.string(), "cannot create the out folder: " + ec.message());
      return Finish();
    }
    LoadCache();
    BakeAll();
    CheckReferences();
    CheckResourceDocuments();
    if (errorCount == 0) {
      WriteOutputs();
    }
    return Finish();
  }

 private:
  // Reporting and counting belong together: a problem printed without raising errorCount would let
  // the bake go on to write its outputs.
  void Error(const std::string& file, const std::string& message) {
    errorOut << file << ": " << message << "\n";
    ++errorCount;
  }

  bool LoadManifest() {
    const auto text = ReadWholeFile(contentDir / kManifestName);
    if (!text) {
      Error((contentDir / kManifestName).string(), "cannot read the manifest");
      return false;
    }
    std::vector<std::string> problems;
    // Asset lists are sources too: they are read under the same rules, and their problems are
    // reported against the list.
    auto readList = [&](const std::string& source) -> std::optional<std::string> {
      std::string error;
      auto bytes = ReadFileInside(source, error);
      if (!bytes) {
        problems.push_back(source + ": " + error);
      }
      return bytes;
    };
    // The list reader and the parser add to the same vector, so the problems of the asset lists
    // are counted along with the manifest's own.
    auto parsed = BakeManifest::Parse(*text, problems, readList);
    // These lines already begin with their file name, so they are printed directly; Error would
    // put a second name in front.
    for (const auto& problem : problems) {
      errorOut << problem << "\n";
      ++errorCount;
    }
    if (!parsed) {
      return false;
    }
    manifest = std::move(*parsed);
    return true;
  }

  // Prepares what FromCache looks up. A bundle that cannot be read or parsed is left out of
  // oldBundles, so its assets are baked again instead of failing the run. Its name stays in
  // cache.bundles, which WriteOutputs needs to remove bundles no longer listed.
  void LoadCache() {
    const auto text = ReadWholeFile(outDir / kCacheName);
    cache = BakeCache::Parse(text.value_or(""), Baker::kToolVersion);
    for (const auto& name : cache.bundles) {
      if (auto bytes = ReadWholeFile(outDir / Catalog::BundleFileName(name))) {
        auto parsed = Bundle::Parse(std::move(*bytes));
        if (parsed.ok()) {
          oldBundles.emplace(name, std::move(*parsed.bundle));
        }
      }
    }
  }

  // The bytes of a source: "generated/..." from the generated folder, anything else from the content
  // folder. Sources are checked as relative paths already; this also refuses a link out of its folder.
  std::optional<std::string> ReadFileInside(const std::string& source, std::string& error) {
    // Only the text of the error is returned, since the two callers report it differently:
    // ReadSource through Error, the asset list reader through the manifest's problem list.
    const bool generated = source.starts_with(kGeneratedPrefix);
    if (generated && generatedDir.empty()) {
      error = "is generated content, but the bake was given no generated folder (--generated)";
      return std::nullopt;
    }
    const fs::path& folder = generated ? generatedDir : contentDir;
    // The prefix includes its slash, so "generated/hero/a.glb" becomes "hero/a.glb" below the
    // generated folder.
    const std::string relative = generated ? source.substr(kGeneratedPrefix.size()) : source;
    std::error_code ec;
    // Both paths have links and ".." resolved before they are compared, otherwise a link inside
    // the folder could lead to a file elsewhere.
    const fs::path root = fs::weakly_canonical(folder, ec);
    const fs::path path = fs::weakly_canonical(folder / relative, ec);
    // Paths are compared part by part, not as text: with the root "/w/content", the path
    // "/w/content2/a.svg" differs at the second name and is refused, though its text starts with
    // the root's. The file is inside only when the whole root has been matched.
    const auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (ec || rootEnd != root.end()) {
      error = generated ? "lies outside the generated folder" : "lies outside the content folder";
      return std::nullopt;
    }
    // When the size cannot be read, file_size returns the largest possible value, so that case
    // fails the limit too.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxSourceBytes) {
      error = "is missing or larger than 256 MiB";
      return std::nullopt;
    }
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
      error = "cannot be read";
    }
    return bytes;
  }

  std::optional<std::string> ReadSource(const AssetSpec& spec) {
    std::string error;
    auto bytes = ReadFileInside(spec.source, error);
    if (!bytes) {
      Error(spec.source, error);
    }
    return bytes;
  }

  // Takes the asset from its last bundle when its inputs are unchanged and the bytes are still there.
  bool FromCache(BakedAsset& baked) {
    const auto cached = cache.assets.find(baked.spec->key);
    // The input hash covers the tool version, key, bundle, settings and source bytes, so a change
    // to any of them ends the lookup here.
    if (cached == cache.assets.end() || cached->second.input != baked.inputHash) {
      return false;
    }
    const auto bundle = oldBundles.find(cached->second.bundle);
    if (bundle == oldBundles.end()) {
      return false;
    }
    const Bundle::Entry* entry = bundle->second.Find(baked.spec->key);
    if (entry == nullptr || entry->type != baked.spec->type) {
      return false;
    }
    const std::string_view data = bundle->second.Data(*entry);
    const std::string_view meta = bundle->second.Meta(*entry);
    // The old bundle may have changed on disk since the cache was written, so its bytes must still
    // match the recorded hashes before they are reused.
    if (Sha256Hex(data) != cached->second.data || Sha256Hex(meta) != cached->second.meta) {
      return false;
    }
    baked.data.assign(data);
    baked.meta.assign(meta);
    return true;
  }

  // Turns source bytes into the data, and for sprites the meta, that go into the bundle. The
  // failing cases report through Error before returning false, so BakeAll only has to skip the
  // asset.
  bool Produce(const AssetSpec& spec, const std::string& source, BakedAsset& baked) {
    std::string error;
    switch (spec.type) {
      case AssetType::Sprite:
      case AssetType::Texture: {
        // A copy is needed because the spec is const and a PNG's real size replaces the manifest's
        // zeros. An SVG keeps the width and height of its spec.
        SpriteInfo sprite = spec.sprite;
        if (spec.source.ends_with(".png")) {
          // A PNG goes in as it is; its own size is the sprite's, so the border is checked against it.
          const auto png = PngInfo::Read(source, error);
          if (png) {
            sprite.width = png->width;
            sprite.height = png->height;
          }
          // Writing the sprite to JSON and parsing it back applies SpriteInfo's own checks to the
          // final size. A plain texture skips this, as it ships no sprite meta.
          if (!png || (spec.type == AssetType::Sprite && !SpriteInfo::Parse(sprite.ToJson(), error))) {
            Error(spec.source, error);
            return false;
          }
          baked.data = source;
        } else {
          auto raster = SvgRenderer::RenderPng(source, spec.width, spec.height);
          if (!raster.ok()) {
            Error(spec.source, raster.error);
            return false;
          }
          baked.data = std::move(raster.png);
        }
        if (spec.type == AssetType::Sprite) {
          baked.meta = sprite.ToJson();
        }
        return true;
      }
      case AssetType::Audio: {
        PcmAudio audio;
        if (spec.source.ends_with(".voice.json")) {
          const auto line = VoiceLine::Parse(source, error);
          // The folder is created only once a voice line has parsed, so a bake without voice lines
          // makes none. The next condition reads the tempDir member that this call fills.
          if (line && TempDir().empty()) {
            error = "cannot make a temporary folder in " + outDir.string();
          }
          if (!line || tempDir.empty() || !line->Render(options.espeakProgram, tempDir, audio, error)) {
            Error(spec.source, error);
            return false;
          }
        } else {
          const auto recipe = SoundRecipe::Parse(source, error);
          if (!recipe) {
            Error(spec.source, error);
            return false;
          }
          audio = recipe->Render();
        }
        // Voice lines and recipes both end as PcmAudio and share this encoder; empty output is
        // taken as failure, with the reason in error.
        baked.data = WavCodec::Encode(audio, error);
        if (baked.data.empty()) {
          Error(spec.source, error);
          return false;
        }
        return true;
      }
      case AssetType::Material: {
        const auto material = MaterialInfo::Parse(source, error);
        if (!material) {
          Error(spec.source, error);
          return false;
        }
        // The parsed material is written out again, so the bundle holds ToJson's form and not the
        // source text. CheckReferences later parses this form.
        baked.data = material->ToJson();
        return true;
      }
      case AssetType::Json:
      case AssetType::Prefab:
        // With exceptions turned off, bad JSON comes back as a discarded value. The source then
        // ships byte for byte; the structure of a prefab is checked later, once all assets are
        // known.
        if (nlohmann::json::parse(source, nullptr, false).is_discarded()) {
          Error(spec.source, "is not valid JSON");
          return false;
        }
        baked.data = source;
        return true;
      case AssetType::Gltf:
        if (!GltfChecker::Check(source, error)) {
          Error(spec.source, error);
          return false;
        }
        baked.data = source;
        return true;
      case AssetType::Text:
        baked.data = source;
        return true;
    }
    return false;
  }

  // Fills the assets map that the later steps use. An asset that fails is reported and left out,
  // and the loop goes on to the next.
  void BakeAll() {
    const std::size_t total = manifest.assets.size();
    for (std::size_t i = 0; i < total; ++i) {
      const AssetSpec& spec = manifest.assets[i];
      BakedAsset baked;
      baked.spec = &spec;
      const auto source = ReadSource(spec);
      if (!source) {
        continue;
      }
      // The zero bytes keep neighbouring fields apart: without them key "ab" with bundle "c" would
      // hash the same as key "a" with bundle "bc".
      baked.inputHash = Sha256Hex(std::string(Baker::kToolVersion) + '\0' + spec.key + '\0' + spec.bundle + '\0' +
                                  spec.settings + '\0' + *source);
      baked.fromCache = FromCache(baked);
      // Printed before Produce runs, so a slow or failing asset is already named in the progress.
      progress << "[" << (i + 1) << "/" << total << "] " << spec.source << " → " << spec.bundle
               << (baked.fromCache ? " (up to date)" : "") << "\n";
      if (!baked.fromCache && !Produce(spec, *source, baked)) {
        continue;
      }
      ++(baked.fromCache ? report.upToDate : report.rendered);
      assets.emplace(spec.key, std::move(baked));
    }
    RemoveTempDir();
  }

  // Prefab documents may nest other documents by key: the bundle prefabs of this bake and the
  // resources' documents. They stand in the prefab library while the checks run, and leave it after.
  void LendToLibrary(const std::string& key, nlohmann::json doc) {
    PrefabLibrary::Instance().Add(key, std::move(doc));
    // Finish removes exactly the keys recorded here; a document added without this would stay in
    // the shared library after the bake.
    lentKeys.push_back(key);
  }

  // The build's resources are not baked, but their prefab and effect documents are checked like
  // bundle prefabs: components, fields, references, and asset keys of this bake.
  void CheckResourceDocuments() {
    // Works in two passes: all documents are read and lent first, then validated, so one may nest
    // another that the folder walk reaches later.
    const fs::path resources = contentDir / kResourcesFolder;
    std::vector<std::pair<std::string, nlohmann::json>> docs;  // source path, document
    for (const char* folder : kResourceDocumentFolders) {
      std::error_code ec;
      if (!fs::is_directory(resources / folder, ec)) {
        continue;
      }
      for (auto it = fs::recursive_directory_iterator(resources / folder, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") {
          continue;
        }
        // Two names come from one path: errors use "resources/prefabs/menu.json", relative to the
        // content folder, while the library key below is "prefabs/menu", relative to the resources
        // and without extension.
        const std::string source = fs::relative(it->path(), contentDir, ec).generic_string();
        const auto text = ReadWholeFile(it->path());
        auto doc = nlohmann::json::parse(text.value_or(""), nullptr, false);
        if (!text || doc.is_discarded() || !doc.is_object()) {
          Error(source, "is not a JSON object");
          continue;
        }
        LendToLibrary(fs::relative(it->path(), resources, ec).replace_extension().generic_string(), doc);
        docs.emplace_back(source, std::move(doc));
      }
    }
    // Unlike the refer callback of CheckReferences, this records no dependency, because resource
    // documents belong to no bundle. A key also counts as known when the library holds it.
    auto known = [&](std::string_view key) {
      return assets.contains(std::string(key)) || PrefabLibrary::Instance().Find(key) != nullptr;
    };
    for (const auto& [source, doc] : docs) {
      std::vector<std::string> problems;
      ValidatePrefabDocument(doc, known, problems);
      for (const auto& problem : problems) {
        Error(source, problem);
      }
    }
    if (!docs.empty()) {
      progress << "Checked " << docs.size() << " documents of the resources.\n";
    }
  }

  // Materials and prefabs may only name assets that this bake makes; each such name ties their bundle
  // to the bundle of the named asset.
  void CheckReferences() {
    // All bundle prefabs are lent before the second loop validates any, so nesting does not depend
    // on key order. Documents that are not objects are skipped here and left to the validation
    // below.
    for (auto& [key, baked] : assets) {
      if (baked.spec->type == AssetType::Prefab) {
        auto doc = nlohmann::json::parse(baked.data, nullptr, false);
        if (doc.is_object()) {
          LendToLibrary(key, std::move(doc));
        }
      }
    }
    for (auto& [key, baked] : assets) {
      const AssetSpec& spec = *baked.spec;
      // Answers whether the key exists and, as a side effect, records the bundle link. A material
      // in bundle "world" naming a texture in "common" adds "common" to the dependencies of
      // "world"; a target in the same bundle adds nothing.
      auto refer = [&](std::string_view target) {
        const auto found = assets.find(std::string(target));
        if (found == assets.end()) {
          return false;
        }
        if (found->second.spec->bundle != spec.bundle) {
          dependencies[spec.bundle].insert(found->second.spec->bundle);
        }
        return true;
      };
      if (spec.type == AssetType::Material) {
        std::string error;
        const auto material = MaterialInfo::Parse(baked.data, error);
        if (material && !material->texture.empty()) {
          const auto found = assets.find(material->texture);
          // This must come before the type check: it is false for an unknown key, and found may
          // then not be dereferenced.
          if (!refer(material->texture)) {
            Error(spec.source, "texture: no asset has the key \"" + material->texture + "\"");
          } else if (found->second.spec->type != AssetType::Texture && found->second.spec->type != AssetType::Sprite) {
            Error(spec.source, "texture: \"" + material->texture + "\" is not a texture or sprite");
          }
        }
      } else if (spec.type == AssetType::Prefab) {
        const auto doc = nlohmann::json::parse(baked.data, nullptr, false);
        std::vector<std::string> problems;
        if (!ValidatePrefabDocument(doc, refer, problems)) {
          for (const auto& problem : problems) {
            Error(spec.source, problem);
          }
          // A refusal without any message must still raise the error count, or the bake would go
          // on and write the bundle.
          if (problems.empty()) {
            Error(spec.source, "is not a valid prefab document");
          }
        }
      }
    }
  }

  // Serialises the bundles in memory and describes them in the catalogue, without touching the
  // disk. It relies on the dependencies that CheckReferences gathered.
  Catalog BuildCatalog(std::map<std::string, std::string>& bundleBytes) {
    Catalog catalog;
    std::map<std::string, std::vector<BundleEntry>> entries;
    for (const auto& [name, bundle] : manifest.bundles) {
      // Creates an empty list, so a bundle without assets still gets its file and catalogue entry.
      entries[name];
    }
    // std::map keeps the keys sorted, so equal content gives equal bundle bytes.
    for (const auto& [key, baked] : assets) {
      entries[baked.spec->bundle].push_back(BundleEntry{key, baked.spec->type, baked.data, baked.meta});
      catalog.assets[key] = CatalogAsset{baked.spec->bundle, baked.spec->type, baked.data.size(), Sha256Hex(baked.data)};
    }
    for (auto& [name, list] : entries) {
      auto written = Bundle::Serialize(list);
      if (!written.ok()) {
        Error(name, written.message);
        continue;
      }
      CatalogBundle bundle;
      bundle.size = written.bytes.size();
      bundle.sha256 = Sha256Hex(written.bytes);
      // The set merges found and declared dependencies without duplicates and in sorted order,
      // which keeps the catalogue's bytes stable between bakes.
      std::set<std::string> deps = dependencies[name];
      deps.insert(manifest.bundles[name].dependencies.begin(), manifest.bundles[name].dependencies.end());
      bundle.dependencies.assign(deps.begin(), deps.end());
      catalog.bundles[name] = std::move(bundle);
      bundleBytes[name] = std::move(written.bytes);
    }
    return catalog;
  }

  void Write(const std::string& name, const std::string& bytes, bool quietWhenUnchanged = false) {
    std::string error;
    switch (WriteIfChanged(outDir / name, bytes, error)) {
      case WriteOutcome::Unchanged:
        if (!quietWhenUnchanged) {
          progress << name << ": up to date\n";
        }
        break;
      case WriteOutcome::Written:
        progress << name << ": written (" << bytes.size() << " bytes)\n";
        ++report.filesWritten;
        break;
      case WriteOutcome::Failed:
        Error(name, error);
        break;
    }
  }

  // Bundles are written before the catalogue that lists their hashes, and the cache comes last. If
  // a run stops in between, the old cache does no harm, since FromCache compares input and content
  // hashes before it reuses anything.
  void WriteOutputs() {
    std::map<std::string, std::string> bundleBytes;
    const Catalog catalog = BuildCatalog(bundleBytes);
    // Serialising can fail as well, so the count is tested once more before the first file is
    // touched.
    if (errorCount != 0) {
      return;
    }
    for (const auto& [name, bytes] : bundleBytes) {
      Write(Catalog::BundleFileName(name), bytes);
    }
    // Bundles of the last bake that the manifest no longer lists go, so nothing stale is served.
    for (const auto& name : cache.bundles) {
      if (!bundleBytes.contains(name)) {
        std::error_code ec;
        // Gives false when the file was already gone, so only real removals are counted as
        // changes.
        if (fs::remove(outDir / Catalog::BundleFileName(name), ec)) {
          progress << Catalog::BundleFileName(name) << ": removed\n";
          ++report.filesWritten;
        }
      }
    }
    const std::string catalogJson = catalog.ToJson();
    Write(kCatalogName, catalogJson);
    // The hash is taken from the same string that was written as the catalogue, so it fits the
    // file's exact bytes.
    Write(kCatalogHashName, Sha256Hex(catalogJson) + "\n", true);

    BakeCache next;
    next.tool = Baker::kToolVersion;
    for (const auto& [key, baked] : assets) {
      // Records where each asset now lies and the hashes that FromCache will demand in the next
      // bake.
      next.assets[key] = CachedAsset{baked.inputHash, baked.spec->bundle, Sha256Hex(baked.data), Sha256Hex(baked.meta)};
    }
    for (const auto& [name, bytes] : bundleBytes) {
      next.bundles.insert(name);
    }
    Write(kCacheName, next.ToJson(), true);
  }

  BakeReport Finish() {
    // The prefab library is a shared instance that outlives this run, so lent documents are
    // removed after failed bakes too.
    for (const auto& key : lentKeys) {
      PrefabLibrary::Instance().Remove(key);
    }
    lentKeys.clear();
    report.assets = manifest.assets.size();
    report.ok = errorCount == 0;
    if (!report.ok) {
      progress << "Bake failed: " << errorCount << (errorCount == 1 ? " error" : " errors")
               << "; nothing was written.\n";
    } else if (report.filesWritten == 0) {
      progress << "Up to date: " << report.assets << " assets in " << manifest.bundles.size()
               << " bundles, nothing changed.\n";
    } else {
      progress << "Baked " << report.assets << " assets into " << manifest.bundles.size() << " bundles: "
               << report.rendered << " rendered, " << report.upToDate << " up to date, " << report.filesWritten
               << (report.filesWritten == 1 ? " file" : " files") << " written.\n";
    }
    return report;
  }

  const std::string& TempDir() {
    if (tempDir.empty()) {
      std::string pattern = (outDir / "bake-tmp-XXXXXX").string();
      // mkdtemp replaces the X characters in place, so it needs a writable string, and pattern
      // holds the real name afterwards. On failure tempDir stays empty and the next voice line
      // tries again.
      if (mkdtemp(pattern.data()) != nullptr) {
        tempDir = pattern;
      }
    }
    return tempDir;
  }

  void RemoveTempDir() {
    if (!tempDir.empty()) {
      std::error_code ignored;
      fs::remove_all(tempDir, ignored);
      tempDir.clear();
    }
  }

  const BakeOptions& options;
  std::ostream& progress;
  std::ostream& errorOut;
  fs::path contentDir;
  fs::path generatedDir;
  fs::path outDir;
  std::size_t errorCount = 0;
  std::vector<std::string> lentKeys;  // keys put in the prefab library for the checks
  BakeReport report;
  BakeManifest manifest;
  BakeCache cache;
  std::map<std::string, Bundle> oldBundles;
  // Sorted by key and holding only assets that baked without error.
  std::map<std::string, BakedAsset> assets;
  // Maps a bundle to the other bundles its materials and prefabs refer to; the manifest's declared
  // ones are added in BuildCatalog.
  std::map<std::string, std::set<std::string>> dependencies;
  std::string tempDir;
};

}  // namespace

BakeReport Baker::Run(const BakeOptions& options, std::ostream& progress, std::ostream& errors) {
  return BakeRun(options, progress, errors).Run();
}

}  // namespace tl::bake
