/*
 * Runs the baker in-process on throwaway folders and checks the bundles, catalogue, progress text
 * and error text it leaves behind. SetUp copies a small fixture into a temporary content folder, a
 * test edits that copy or its bundles.json, a bake fills the out folder, and the results are read
 * back through the engine's own Catalog and Bundle parsers. The progress and error streams are
 * shared members that the bake helpers empty first, so they describe the latest run. Incremental
 * behaviour is tested by baking twice into the same out folder. Tests with a table of failures
 * rebuild the folders for each case, so no damage carries over.
 */
#include "tools/bake/baker.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/bundle.hpp"
#include "engine/assets/catalog.hpp"
#include "engine/assets/sha256.hpp"
#include "engine/assets/sprite_info.hpp"
#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"

namespace {

namespace fs = std::filesystem;
using tl::bake::BakeOptions;
using tl::bake::Baker;

// A component that prefab fixtures can name: one value field, one reference and one asset key.
class BakeProbe : public tl::Component {
 public:
  int count = 0;
  tl::Ref<tl::GameObject> target;
  std::string sprite;
  // The names given here are the JSON keys the prefab documents use. Ref and Asset mark what a
  // value points at: sprite is a plain string in C++, and only its registration through Asset
  // marks it as a key that must exist.
  static void Describe(tl::FieldSet<BakeProbe>& f) {
    f.Field("count", &BakeProbe::count).Ref("target", &BakeProbe::target).Asset("sprite", &BakeProbe::sprite);
  }
};
// Registration puts the type in the component registry under its name. The baker runs in this same
// process, so a document can then say "type": "BakeProbe".
TL_REGISTER_COMPONENT(BakeProbe);

// Binary mode keeps the bytes exact, which the hash and size comparisons need. A file that cannot
// be opened reads as an empty string, so the failure shows up in the caller's comparison or parse.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Creates the folders on the way and replaces the whole content, so the same call serves to add a
// new source and to damage an existing one.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a following bake reads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An opaque RGBA PNG of the given size.
std::string Png(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4), 200);
  std::string png;
  // The writer hands its output to the callback, which appends to the string passed as context, so
  // the picture never touches the disk here. The last argument is the row stride in bytes, four
  // per pixel: 16 for a picture 4 wide.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
      &png, width, height, 4, pixels.data(), width * 4);
  return png;
}

// Every file of the out folder with its bytes and time stamp.
struct Snapshot {
  // The key is the path relative to the out folder. Keeping the time stamp beside the bytes makes
  // a file that was rewritten with identical content count as changed.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  // Comparing the maps also compares the set of paths, so an added or removed file makes two
  // snapshots differ.
  bool operator==(const Snapshot&) const = default;
};

// The members are public because the damage functions of the case tables receive the fixture by
// reference and change its folders directly. Protected members could not be reached through a
// BakerTest reference from the derived test classes.
class BakerTest : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string. Each call
    // makes a new folder, which keeps tests that run at the same time apart.
    std::string pattern = (fs::temp_directory_path() / "tl-bake-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    content = root / "content";
    out = root / "out";
    // Tests work on a copy, so they may break the content freely without touching the source tree.
    // The out folder is not created here; the first bake starts without one.
    fs::copy(fs::path(TL_SOURCE_DIR) / "tests/fixtures/bake/small", content, fs::copy_options::recursive);
  }
  // Everything lives under root, so one call clears it. A symbolic link inside is removed as a
  // link and its target is not followed.
  void TearDown() override { fs::remove_all(root); }

  tl::bake::BakeReport Bake() {
    // Without this reset a message of an earlier bake could satisfy a search meant for the present
    // one.
    progress.str("");
    errors.str("");
    BakeOptions options;
    options.contentDir = content.string();
    options.outDir = out.string();
    return Baker::Run(options, progress, errors);
  }

  Snapshot Take() const {
    Snapshot snapshot;
    // The directory iterator throws for a missing folder. With the check, a state before any
    // successful bake gives an empty snapshot.
    if (fs::exists(out)) {
      for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (entry.is_regular_file()) {
          snapshot.files[fs::relative(entry.path(), out).string()] = {ReadFile(entry.path()), entry.last_write_time()};
        }
      }
    }
    return snapshot;
  }

  // Adds a prefab asset to the fixture's "extras" bundle.
  void AddPrefab(const std::string& name, const std::string& document) {
    WriteFile(content / "prefabs" / name, document);
    std::string manifest = ReadFile(content / "bundles.json");
    // The anchor must match the fixture's text exactly. If it is not found, replace throws
    // std::out_of_range, so an edit of the fixture cannot silently leave the prefab out.
    const std::string anchor = R"({"source": "mat/red.json", "type": "material"})";
    // The anchor is written back in front of the new entry, so the method can be called
    // repeatedly. Adding bad.json and then dangling.json lists the material, dangling.json and
    // bad.json in that order.
    manifest.replace(manifest.find(anchor), anchor.size(),
                     anchor + R"(, {"source": "prefabs/)" + name + R"(", "type": "prefab"})");
    WriteFile(content / "bundles.json", manifest);
  }

  fs::path root;
  fs::path content;
  fs::path out;
  std::ostringstream progress;
  std::ostringstream errors;
};

TEST_F(BakerTest, BakesBundlesAndACatalogueThatDescribesThem) {
  const auto report = Bake();
  ASSERT_TRUE(report.ok) << errors.str();
  // The out folder is new, so there is nothing to reuse and all five assets have to be rendered.
  EXPECT_EQ(report.rendered, 5u);
  EXPECT_NE(progress.str().find("[1/5] ui/box.svg → ui\n"), std::string::npos) << progress.str();

  const std::string catalogText = ReadFile(out / "catalog.json");
  // The side file holds the hash of the catalogue's exact bytes in hex, followed by one newline.
  // Any reformatting of the catalogue after hashing would break the match.
  EXPECT_EQ(ReadFile(out / "catalog.sha256"), tl::Sha256Hex(catalogText) + "\n");
  auto parsed = tl::Catalog::Parse(catalogText);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const tl::Catalog& catalog = *parsed.catalog;
  EXPECT_EQ(catalog.assets.size(), 5u);
  // The material's texture lives in "ui", which "extras" declares too; it is listed once.
  EXPECT_EQ(catalog.bundles.at("extras").dependencies, std::vector<std::string>{"ui"});

  // Two levels of hash are checked. The catalogue's bundle record covers the size and hash of the
  // whole file, while an asset record covers only that entry's data and names the bundle it is in.
  for (const auto& [name, info] : catalog.bundles) {
    const std::string bytes = ReadFile(out / tl::Catalog::BundleFileName(name));
    EXPECT_EQ(bytes.size(), info.size);
    EXPECT_EQ(tl::Sha256Hex(bytes), info.sha256);
    auto bundle = tl::Bundle::Parse(bytes);
    ASSERT_TRUE(bundle.ok()) << bundle.message;
    for (const auto& entry : bundle.bundle->Entries()) {
      const auto* asset = catalog.FindAsset(entry.key);
      ASSERT_NE(asset, nullptr) << entry.key;
      EXPECT_EQ(asset->bundle, name);
      EXPECT_EQ(tl::Sha256Hex(bundle.bundle->Data(entry)), asset->sha256);
    }
  }

  auto ui = tl::Bundle::Parse(ReadFile(out / "ui.tlbundle"));
  ASSERT_TRUE(ui.ok());
  const auto* sprite = ui.bundle->Find("ui/box");
  ASSERT_NE(sprite, nullptr);
  // These eight bytes are the PNG signature. The source is an SVG, so finding them shows that the
  // bundle carries the rendered picture.
  EXPECT_EQ(ui.bundle->Data(*sprite).substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::string error;
  // Size, scale, pivot and borders are stored in the entry's metadata, apart from the picture
  // bytes, and are parsed on their own.
  const auto info = tl::SpriteInfo::Parse(ui.bundle->Meta(*sprite), error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->width, 32);
  EXPECT_EQ(info->height, 16);
  EXPECT_FLOAT_EQ(info->pixelsPerUnit, 16);
  EXPECT_FLOAT_EQ(info->pivotY, 0);
  EXPECT_EQ(info->borderTop, 4);

  auto extras = tl::Bundle::Parse(ReadFile(out / "extras.tlbundle"));
  ASSERT_TRUE(extras.ok());
  const auto* sound = extras.bundle->Find("audio/blip");
  ASSERT_NE(sound, nullptr);
  // A WAV file opens with "RIFF", so the entry holds rendered sound and not the text of a recipe.
  EXPECT_EQ(extras.bundle->Data(*sound).substr(0, 4), "RIFF");
}

TEST_F(BakerTest, ASecondBakeOfUnchangedContentChangesNothing) {
  ASSERT_TRUE(Bake().ok) << errors.str();
  const Snapshot first = Take();
  const auto second = Bake();
  ASSERT_TRUE(second.ok) << errors.str();
  // The two counters add up to the five assets: 0 rendered and 5 reused. Counting written files
  // separately also catches a bundle or catalogue that is rewritten although no asset changed.
  EXPECT_EQ(second.rendered, 0u);
  EXPECT_EQ(second.upToDate, 5u);
  EXPECT_EQ(second.filesWritten, 0u);
  EXPECT_NE(progress.str().find("Up to date"), std::string::npos) << progress.str();
  EXPECT_NE(progress.str().find("(up to date)"), std::string::npos);
  // The snapshots include time stamps, so this fails even if a file was replaced by an identical
  // one.
  EXPECT_EQ(Take(), first);
}

TEST_F(BakerTest, AChangedSourceRebakesOnlyItsAssetAndBundle) {
  ASSERT_TRUE(Bake().ok) << errors.str();
  const std::string uiBefore = ReadFile(out / "ui.tlbundle");
  // This source belongs to "extras". The bundle must be written again as a whole, yet its other
  // assets are reused: 1 rendered and 4 up to date.
  WriteFile(content / "data/info.json", R"({"greeting": "ahoy"})");
  const auto report = Bake();
  ASSERT_TRUE(report.ok) << errors.str();
  EXPECT_EQ(report.rendered, 1u);
  EXPECT_EQ(report.upToDate, 4u);
  EXPECT_EQ(ReadFile(out / "ui.tlbundle"), uiBefore);
  EXPECT_NE(progress.str().find("extras.tlbundle: written"), std::string::npos) << progress.str();
  EXPECT_NE(progress.str().find("ui.tlbundle: up to date"), std::string::npos);
}

TEST_F(BakerTest, ACorruptedBundleFromTheLastRunIsRebuilt) {
  ASSERT_TRUE(Bake().ok) << errors.str();
  const std::string good = ReadFile(out / "ui.tlbundle");
  // Half the file is enough to break the bundle while a file of the right name still exists, so a
  // mere test for existence would not notice.
  WriteFile(out / "ui.tlbundle", good.substr(0, good.size() / 2));
  const auto report = Bake();
  ASSERT_TRUE(report.ok) << errors.str();
  // Only the two assets of "ui" are rendered again; the other three of the five come through
  // unchanged. The next check asks for the same bytes as before, so rendering has to be
  // repeatable.
  EXPECT_EQ(report.rendered, 2u);
  EXPECT_EQ(ReadFile(out / "ui.tlbundle"), good);
}

// One way to spoil the fixture. The damage function runs after a fresh SetUp and before the bake,
// and it may change sources, the manifest or both.
struct BrokenCase {
  const char* name;
  std::function<void(BakerTest&)> damage;
  std::string expected;  // part of the error output
};

TEST_F(BakerTest, BrokenContentFailsNamingTheFileAndWritesNothing) {
  const BrokenCase cases[] = {
      {"svg that is not svg", [](BakerTest& t) { WriteFile(t.content / "ui/box.svg", "<svg"); }, "ui/box.svg: SVG"},
      {"recipe with an unknown note",
       [](BakerTest& t) {
         // The recipe is complete except for the note name, so the error has to lead to that one
         // field by its path, events[0].note.
         WriteFile(t.content / "audio/blip.sound.json",
                   R"({"instruments":{"a":{}},"events":[{"instrument":"a","length":1,"note":"H9"}]})");
       },
       "audio/blip.sound.json: events[0].note"},
      {"missing source", [](BakerTest& t) { fs::remove(t.content / "data/info.json"); }, "data/info.json: is missing"},
      {"material naming a missing texture",
       [](BakerTest& t) { WriteFile(t.content / "mat/red.json", R"({"texture":"ui/none"})"); },
       "mat/red.json: texture: no asset has the key \"ui/none\""},
      {"material naming a sound as texture",
       [](BakerTest& t) { WriteFile(t.content / "mat/red.json", R"({"texture":"audio/blip"})"); },
       "is not a texture or sprite"},
      {"source escaping the folder",
       [](BakerTest& t) {
         WriteFile(t.root / "secret.json", "{}");
         // The link is made under another name and then renamed over the real source. Renaming
         // moves the link itself, so the manifest still names an ordinary path inside the content
         // folder and only resolving it shows where the file is.
         fs::create_symlink(t.root / "secret.json", t.content / "data/link.json");
         fs::remove(t.content / "data/info.json");
         fs::rename(t.content / "data/link.json", t.content / "data/info.json");
       },
       "data/info.json: lies outside the content folder"},
      {"manifest with a key that climbs",
       [](BakerTest& t) {
         std::string m = ReadFile(t.content / "bundles.json");
         // The 16 is the length of the quoted key, 14 characters and two quotes, so the
         // replacement swaps the key and leaves the JSON around it intact.
         m.replace(m.find("\"ui/box_texture\""), 16, "\"../box_texture\"");
         WriteFile(t.content / "bundles.json", m);
       },
       "invalid asset key \"../box_texture\""},
      {"prefab with an unknown component",
       [](BakerTest& t) { t.AddPrefab("bad.json", R"({"name":"Root","components":[{"type":"NoSuchThing"}]})"); },
       "prefabs/bad.json: "},
      {"prefab with a dangling reference",
       [](BakerTest& t) {
         // The reference is a path of object names. Root has no children here, so "Panel/Gone"
         // cannot resolve.
         t.AddPrefab("dangling.json",
                     R"({"name":"Root","components":[{"type":"BakeProbe","target":{"ref":"Panel/Gone"}}]})");
       },
       "prefabs/dangling.json: "},
      {"prefab with an unknown asset key",
       [](BakerTest& t) {
         t.AddPrefab("key.json", R"({"name":"Root","components":[{"type":"BakeProbe","sprite":"ui/nothing"}]})");
       },
       "prefabs/key.json: "},
  };
  for (const auto& c : cases) {
    // The test framework has already run SetUp once, so each case first drops the folders of the
    // one before. Its own TearDown at the end then removes those of the last case.
    TearDown();
    SetUp();
    c.damage(*this);
    const auto report = Bake();
    EXPECT_FALSE(report.ok) << c.name;
    EXPECT_NE(errors.str().find(c.expected), std::string::npos) << c.name << ": " << errors.str();
    // The out folder is new for each case, so a catalogue found here could only come from the
    // failed bake. The checks do not stop the test, so the remaining cases still run and the name
    // tells which one failed.
    EXPECT_FALSE(fs::exists(out / "catalog.json")) << c.name;
    EXPECT_NE(progress.str().find("Bake failed"), std::string::npos) << c.name;
  }
}

TEST_F(BakerTest, PrefabErrorsNameTheProblem) {
  // Both broken prefabs go into a single bake. The checks below want both problems in the error
  // text, so the bake must carry on past the first bad prefab.
  AddPrefab("bad.json", R"({"name":"Root","components":[{"type":"NoSuchThing"}]})");
  AddPrefab("dangling.json", R"({"name":"Root","components":[{"type":"BakeProbe","target":{"ref":"Panel/Gone"}}]})");
  EXPECT_FALSE(Bake().ok);
  EXPECT_NE(errors.str().find("NoSuchThing"), std::string::npos) << errors.str();
  EXPECT_NE(errors.str().find("Panel/Gone"), std::string::npos) << errors.str();
}

TEST_F(BakerTest, AValidPrefabBakesAndTiesItsBundleToTheKeysItNames) {
  AddPrefab("good.json",
            R"({"name":"Root","components":[{"type":"BakeProbe","count":2,"target":{"ref":"Child"},"sprite":"ui/box"}],
                "children":[{"name":"Child"}]})");
  std::string manifest = ReadFile(content / "bundles.json");
  // The 23 is the length of the searched text with its comma. With the declared dependency gone,
  // the "ui" expected below has to be worked out from the keys that the assets of "extras" name.
  manifest.replace(manifest.find(R"("dependencies": ["ui"],)"), 23, "");
  WriteFile(content / "bundles.json", manifest);
  ASSERT_TRUE(Bake().ok) << errors.str();
  auto catalog = tl::Catalog::Parse(ReadFile(out / "catalog.json"));
  ASSERT_TRUE(catalog.ok());
  // The key is the source path without its extension: prefabs/good.json becomes prefabs/good.
  EXPECT_EQ(catalog.catalog->FindAsset("prefabs/good")->type, tl::AssetType::Prefab);
  EXPECT_EQ(catalog.catalog->bundles.at("extras").dependencies, std::vector<std::string>{"ui"});
}

TEST_F(BakerTest, EffectDocumentsOfTheResourcesAreCheckedNamingFileAndPath) {
  const std::string good = R"({"name": "Dust", "components": [
      {"type": "ParticleSystem", "main": {"startLifetime": [0.5, 1]}, "emission": {"bursts": [{"count": 4}]}},
      {"type": "BakeProbe", "sprite": "ui/box"}]})";
  // No entry of bundles.json is added for this document. Files below content/resources are checked
  // for being there, and their asset keys must still exist in the bundles.
  WriteFile(content / "resources/GameVfx/Dust.json", good);
  ASSERT_TRUE(Bake().ok) << errors.str();
  EXPECT_NE(progress.str().find("Checked 1 documents of the resources"), std::string::npos) << progress.str();

  // The file is relative to content/resources. The expected text runs from the file through the
  // object and component to the JSON path of the value, such as /bursts/0/count for the first
  // burst.
  struct Case {
    const char* file;
    const char* document;
    const char* expected;
  } cases[] = {
      {"GameVfx/Dust.json",
       R"({"name": "Dust", "components": [{"type": "ParticleSystem", "emission": {"bursts": [{"count": -1}]}}]})",
       "resources/GameVfx/Dust.json: Dust: ParticleSystem.emission: /bursts/0/count: must be whole numbers"},
      {"GameVfx/Dust.json", R"({"name": "Dust", "components": [{"type": "BakeProbe", "sprite": "vfx/none"}]})",
       "resources/GameVfx/Dust.json: Dust: BakeProbe.sprite: unknown asset key \"vfx/none\""},
      {"prefabs/vfx/wind.json", R"({"name": "Wind", "children": [{"prefab": "prefabs/vfx/missing"}]})",
       "resources/prefabs/vfx/wind.json: Wind: no prefab document \"prefabs/vfx/missing\""},
      {"GameVfx/Spark.json", "[1, 2]", "resources/GameVfx/Spark.json: is not a JSON object"},
  };
  for (const Case& c : cases) {
    fs::remove_all(content / "resources");
    // The successful bake above left a catalogue behind. It has to go first, or the check that a
    // failed bake writes none would find the old one.
    fs::remove_all(out);
    WriteFile(content / "resources" / c.file, c.document);
    EXPECT_FALSE(Bake().ok) << c.file;
    EXPECT_NE(errors.str().find(c.expected), std::string::npos) << errors.str();
    EXPECT_FALSE(fs::exists(out / "catalog.json")) << c.file;
  }
  // A document may nest another of the resources by its path.
  fs::remove_all(content / "resources");
  WriteFile(content / "resources/GameVfx/Dust.json", good);
  // A nested document is named by its path below resources without the extension, so
  // "GameVfx/Dust" means the file written just above.
  WriteFile(content / "resources/prefabs/lobby.json", R"({"name": "Set", "children": [{"prefab": "GameVfx/Dust"}]})");
  EXPECT_TRUE(Bake().ok) << errors.str();
}

TEST_F(BakerTest, ABundleDroppedFromTheManifestIsRemoved) {
  ASSERT_TRUE(Bake().ok) << errors.str();
  // The file must exist at this point, otherwise its absence after the second bake would prove
  // nothing.
  ASSERT_TRUE(fs::exists(out / "extras.tlbundle"));
  // The new manifest keeps "ui" alone. The bake therefore has to clear the bundle file of an
  // earlier run that no entry asks for any more.
  WriteFile(content / "bundles.json",
            R"({"bundles":{"ui":{"assets":[{"source":"ui/box.svg","type":"sprite","size":[32,16]}]}}})");
  ASSERT_TRUE(Bake().ok) << errors.str();
  EXPECT_FALSE(fs::exists(out / "extras.tlbundle"));
  EXPECT_TRUE(fs::exists(out / "ui.tlbundle"));
}

TEST_F(BakerTest, AVoiceLineBakesToAWavThroughEspeak) {
  WriteFile(content / "audio/hello.voice.json", R"({"text": "Nice wave!", "voice": "en-us"})");
  std::string manifest = ReadFile(content / "bundles.json");
  const std::string anchor = R"({"source": "data/info.json", "type": "json"})";
  manifest.replace(manifest.find(anchor), anchor.size(),
                   anchor + R"(, {"source": "audio/hello.voice.json", "type": "audio"})");
  WriteFile(content / "bundles.json", manifest);
  ASSERT_TRUE(Bake().ok) << errors.str();
  auto extras = tl::Bundle::Parse(ReadFile(out / "extras.tlbundle"));
  ASSERT_TRUE(extras.ok());
  // Both parts of the ending are dropped from the key: audio/hello.voice.json becomes audio/hello.
  const auto* voice = extras.bundle->Find("audio/hello");
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(extras.bundle->Data(*voice).substr(0, 4), "RIFF");
  // A plain WAV header takes 44 bytes, so this size shows that samples were written and not just
  // an empty sound.
  EXPECT_GT(voice->dataSize, 4000u);
  // Only the top level of the out folder is searched, and this runs after a successful bake, when
  // working folders must be gone.
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().filename().string().find("bake-tmp"), std::string::npos) << "temporary folder left";
  }
}

// A generated folder beside the content: an asset list as the character generator writes it, with
// a model, a material and the PNG texture the material names.
class GeneratedContentTest : public BakerTest {
 public:
  void SetUp() override {
    // The base must run first, because it creates the root and content folders that the lines
    // below build on.
    BakerTest::SetUp();
    generated = root / "generated";
    WriteFile(generated / "chars/Hero_Body.glb", ReadFile(fs::path(TL_SOURCE_DIR) / "tests/fixtures/bake/gltf/triangle.glb"));
    WriteFile(generated / "chars/Hero_Mat_01.json", R"({"baseColor": [1, 0.5, 0.25, 1], "texture": "Hero_Tex_01"})");
    WriteFile(generated / "chars/Hero_Tex_01.png", Png(4, 2));
    // Keys come from this list and not from the file paths, which is why the material can name its
    // texture as plain "Hero_Tex_01". Each "file" is relative to the folder of the list.
    WriteFile(generated / "chars/manifest.json", R"({"generator": "test", "assets": [
        {"key": "Hero_Body", "file": "Hero_Body.glb", "type": "gltf", "description": "a body"},
        {"key": "Hero_Mat_01", "file": "Hero_Mat_01.json", "type": "material", "description": "a look"},
        {"key": "Hero_Tex_01", "file": "Hero_Tex_01.png", "type": "texture", "description": "a texture"}]})");
    // The patterns take Hero_Mat_01 and Hero_Tex_01 into the first bundle. The second entry has no
    // "match" and takes what is left, here Hero_Body.
    SetBundles(R"("chars_looks": {"assets": [{"manifest": "generated/chars/manifest.json", "match": ["*_Mat_*", "*_Tex_*"]}]},
                  "chars_rest": {"assets": [{"manifest": "generated/chars/manifest.json"}]})");
  }

  // The fixture's bundles and the given ones.
  void SetBundles(const std::string& extra) {
    // Reading the untouched fixture and not the working copy makes each call replace the bundles
    // of the previous one, so a test can override what SetUp chose.
    std::string manifest = ReadFile(fs::path(TL_SOURCE_DIR) / "tests/fixtures/bake/small/bundles.json");
    // The searched text is 12 characters long, so the position lies just behind the opening brace.
    // The fixture's own bundles follow, hence the comma after the inserted ones.
    const std::size_t open = manifest.find("\"bundles\": {") + 12;
    manifest.insert(open, extra + ",");
    WriteFile(content / "bundles.json", manifest);
  }

  // Differs from Bake by also passing the generated folder, which any entry with an asset list
  // needs. The path is read at call time, so a test may clear it beforehand.
  tl::bake::BakeReport BakeWithGenerated() {
    progress.str("");
    errors.str("");
    BakeOptions options;
    options.contentDir = content.string();
    options.generatedDir = generated.string();
    options.outDir = out.string();
    return Baker::Run(options, progress, errors);
  }

  fs::path generated;
};

TEST_F(GeneratedContentTest, AssetListsFillBundlesUnderTheirKeysWithPngsAsTheyAre) {
  const std::string png = ReadFile(generated / "chars/Hero_Tex_01.png");
  WriteFile(content / "ui/badge.png", Png(6, 3));
  // One bundle may mix an asset list with ordinary sources. The badge gives no size, so the size
  // checked below has to come from the PNG itself.
  SetBundles(R"("chars_looks": {"assets": [{"manifest": "generated/chars/manifest.json", "match": ["*_Mat_*", "*_Tex_*"]},
                                           {"source": "ui/badge.png", "type": "sprite", "pixelsPerUnit": 3, "border": [1, 1, 1, 1]}]},
                "chars_rest": {"assets": [{"manifest": "generated/chars/manifest.json"}]})");
  const auto report = BakeWithGenerated();
  ASSERT_TRUE(report.ok) << errors.str();
  EXPECT_NE(progress.str().find("generated/chars/Hero_Body.glb → chars_rest"), std::string::npos) << progress.str();

  auto catalog = tl::Catalog::Parse(ReadFile(out / "catalog.json"));
  ASSERT_TRUE(catalog.ok()) << catalog.error;
  const std::pair<const char*, const char*> owners[] = {
      {"Hero_Body", "chars_rest"}, {"Hero_Mat_01", "chars_looks"}, {"Hero_Tex_01", "chars_looks"}, {"ui/badge", "chars_looks"}};
  for (const auto& [key, bundle] : owners) {
    const auto* asset = catalog.catalog->FindAsset(key);
    ASSERT_NE(asset, nullptr) << key;
    EXPECT_EQ(asset->bundle, bundle) << key;
  }
  auto looks = tl::Bundle::Parse(ReadFile(out / "chars_looks.tlbundle"));
  ASSERT_TRUE(looks.ok()) << looks.message;
  // PNG textures go into the bundle byte for byte; decoding and encoding again could change the
  // bytes.
  EXPECT_EQ(looks.bundle->Data(*looks.bundle->Find("Hero_Tex_01")), png);
  std::string error;
  const auto badge = tl::SpriteInfo::Parse(looks.bundle->Meta(*looks.bundle->Find("ui/badge")), error);
  ASSERT_TRUE(badge) << error;
  EXPECT_EQ(badge->width, 6);
  EXPECT_EQ(badge->height, 3);
  EXPECT_EQ(badge->borderLeft, 1);

  // The generator runs again and rewrites the same bytes: nothing to do.
  const Snapshot first = Take();
  // The write gives the file a new time stamp but the same content. The second bake must still
  // find nothing to do, so it cannot go by time stamps alone.
  WriteFile(generated / "chars/Hero_Tex_01.png", png);
  const auto second = BakeWithGenerated();
  ASSERT_TRUE(second.ok) << errors.str();
  EXPECT_EQ(second.rendered, 0u);
  EXPECT_EQ(second.filesWritten, 0u);
  EXPECT_EQ(Take(), first);

  // A new part in the list joins the catch-all bundle without an edit of bundles.json.
  WriteFile(generated / "chars/Hero_Hat_01.glb", ReadFile(generated / "chars/Hero_Body.glb"));
  std::string list = ReadFile(generated / "chars/manifest.json");
  // The first bracket of the list opens its "assets" array, so the new part becomes the first
  // element. It has no description, and the bake accepts that.
  list.insert(list.find("[") + 1, R"({"key": "Hero_Hat_01", "file": "Hero_Hat_01.glb", "type": "gltf"},)");
  WriteFile(generated / "chars/manifest.json", list);
  const auto third = BakeWithGenerated();
  ASSERT_TRUE(third.ok) << errors.str();
  // The new model has the same bytes as Hero_Body but another key, and it still counts as one
  // asset to render, while the earlier ones are reused.
  EXPECT_EQ(third.rendered, 1u);
  catalog = tl::Catalog::Parse(ReadFile(out / "catalog.json"));
  ASSERT_NE(catalog.catalog->FindAsset("Hero_Hat_01"), nullptr);
  EXPECT_EQ(catalog.catalog->FindAsset("Hero_Hat_01")->bundle, "chars_rest");
}

TEST_F(GeneratedContentTest, BrokenListsAndSourcesFailNamingTheProblem) {
  struct Case {
    const char* name;
    // Takes the derived fixture, so a case can also change the generated folder or call
    // SetBundles.
    std::function<void(GeneratedContentTest&)> damage;
    std::string expected;
  };
  const std::string list = "generated/chars/manifest.json";
  const Case cases[] = {
      {"no generated folder given", [](GeneratedContentTest& t) { t.generated.clear(); }, "no generated folder"},
      {"missing list", [](GeneratedContentTest& t) { fs::remove(t.generated / "chars/manifest.json"); },
       list + ": the asset list cannot be read"},
      {"a key matched twice",
       [](GeneratedContentTest& t) {
         // "Hero_*" matches all three keys and "*_Body" matches Hero_Body again. A key may belong
         // to one bundle only.
         t.SetBundles(R"("a": {"assets": [{"manifest": "generated/chars/manifest.json", "match": ["Hero_*"]}]},
                         "b": {"assets": [{"manifest": "generated/chars/manifest.json", "match": ["*_Body"]}]})");
       },
       "\"Hero_Body\" is matched by the bundles"},
      {"a key no bundle takes",
       [](GeneratedContentTest& t) {
         t.SetBundles(R"("a": {"assets": [{"manifest": "generated/chars/manifest.json", "match": ["*_Mat_*", "*_Tex_*"]}]})");
       },
       "\"Hero_Body\" is taken by no bundle"},
      {"two catch-all entries",
       [](GeneratedContentTest& t) {
         t.SetBundles(R"("a": {"assets": [{"manifest": "generated/chars/manifest.json"}]},
                         "b": {"assets": [{"manifest": "generated/chars/manifest.json"}]})");
       },
       "only one entry may take the rest"},
      {"a file that climbs out",
       [](GeneratedContentTest& t) {
         // Two steps up from generated/chars is root, so this path leads to a file that does
         // exist. It is refused for its form and not because the file is missing.
         WriteFile(t.generated / "chars/manifest.json",
                   R"({"assets": [{"key": "Hero_Body", "file": "../../content/data/info.json", "type": "json"}]})");
       },
       "\"file\" must be a relative path"},
      {"a material with a key field",
       [](GeneratedContentTest& t) {
         WriteFile(t.generated / "chars/Hero_Mat_01.json", R"({"key": "Hero_Mat_01", "baseColor": [1, 1, 1]})");
       },
       "generated/chars/Hero_Mat_01.json: material has an unknown field \"key\""},
      {"a damaged PNG",
       [](GeneratedContentTest& t) {
         const std::string png = ReadFile(t.generated / "chars/Hero_Tex_01.png");
         // The first half still starts with a valid PNG signature, so the damage shows only when
         // the picture is decoded.
         WriteFile(t.generated / "chars/Hero_Tex_01.png", png.substr(0, png.size() / 2));
       },
       "generated/chars/Hero_Tex_01.png: PNG does not decode"},
      {"a PNG given a size",
       [](GeneratedContentTest& t) {
         WriteFile(t.content / "ui/badge.png", Png(6, 3));
         // The size given equals the real one, 6 by 3, and is refused all the same: the field
         // itself is not allowed for a PNG.
         t.SetBundles(R"("a": {"assets": [{"manifest": "generated/chars/manifest.json"},
                                           {"source": "ui/badge.png", "type": "sprite", "size": [6, 3]}]})");
       },
       "a PNG keeps its own size"},
      {"a PNG sprite whose border does not fit",
       [](GeneratedContentTest& t) {
         WriteFile(t.content / "ui/badge.png", Png(6, 3));
         // The picture is only 6 by 3 pixels, too small for these borders. The entry carries no
         // size, so the check depends on the one read from the PNG.
         t.SetBundles(R"("a": {"assets": [{"manifest": "generated/chars/manifest.json"},
                                           {"source": "ui/badge.png", "type": "sprite", "border": [4, 0, 4, 0]}]})");
       },
       "ui/badge.png: "},
  };
  for (const auto& c : cases) {
    TearDown();
    // SetUp is virtual, so this rebuilds the generated folder and its bundles too and restores the
    // path that the first case clears.
    SetUp();
    c.damage(*this);
    EXPECT_FALSE(BakeWithGenerated().ok) << c.name;
    EXPECT_NE(errors.str().find(c.expected), std::string::npos) << c.name << ": " << errors.str();
    EXPECT_FALSE(fs::exists(out / "catalog.json")) << c.name;
  }
}

TEST_F(BakerTest, TheRepositoryContentBakesCleanly) {
  // The options are filled by hand because Bake and its fixture copy do not apply here. The
  // repository's content is the input, the generator's output must already be in the build folder,
  // and results still go to the temporary out folder.
  BakeOptions options;
  options.contentDir = (fs::path(TL_SOURCE_DIR) / "content").string();
  options.generatedDir = (fs::path(TL_BINARY_DIR) / "generated").string();
  options.outDir = out.string();
  const auto report = Baker::Run(options, progress, errors);
  EXPECT_TRUE(report.ok) << errors.str();
  auto catalog = tl::Catalog::Parse(ReadFile(out / "catalog.json"));
  ASSERT_TRUE(catalog.ok()) << catalog.error;
  // A sample from both origins: keys with a folder follow their source path, and the plain ones
  // are in the style of the generated lists.
  for (const char* key : {"ui/button_green", "ui/popup_frame", "ui/icon_coin", "ui/loading_backdrop", "audio/click",
                          "audio/music_lobby_01", "M_Base_Charac", "SurfBoard_25", "M_Skin_Mat_02", "F_Claws_Tex_01",
                          "M_ClawsAttachment_01"}) {
    EXPECT_NE(catalog.catalog->FindAsset(key), nullptr) << key;
  }
  // Every asset of the character generator's list is baked under its own key.
  const auto list = nlohmann::json::parse(ReadFile(fs::path(TL_BINARY_DIR) / "generated/characters/manifest.json"));
  for (const auto& asset : list["assets"]) {
    EXPECT_NE(catalog.catalog->FindAsset(asset["key"].get<std::string>()), nullptr) << asset["key"];
  }
}

}  // namespace
