// The character tool: reading the list of characters, naming their pictures, and the real program
// against the baked content; then the real server handing out the portraits the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_image.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/game/net/server_process.hpp"
#include "tests/tools/program_run.hpp"
#include "tools/chartool/combine_and_atlas.hpp"
#include "tools/chartool/combine_run.hpp"
#include "tools/chartool/portrait_list.hpp"

namespace {

namespace fs = std::filesystem;
using tl::chartool::PortraitFileName;
using tl::chartool::ReadPortraitList;

// Empties the folder before each use, so a picture left by an earlier run cannot satisfy a check.
// Tests that may run at the same time need different names, or one would delete the other's files.
fs::path OutputDir(const std::string& name) {
  const fs::path dir = fs::path(TL_BINARY_DIR) / "test-output" / "chartool" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using tooltest::ProgramRun;

ProgramRun RunChartool(const std::string& args) {
  return tooltest::RunProgram(std::string(TL_CHARTOOL_BINARY) + " " + args);
}

/// Size of a PNG and how many of its pixels differ from the backdrop colour of its top-left corner.
struct Picture {
  // All zeros stands for a picture that could not be decoded, so size checks fail on it without a
  // separate error value.
  int width = 0, height = 0, subject = 0;
};

Picture Inspect(const std::string& bytes) {
  Picture picture;
  // SDL reads straight from the string's memory without copying it, so bytes has to stay alive
  // until the picture is loaded.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The argument 1 makes IMG_Load_RW close the stream itself, also when decoding fails.
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!loaded) return picture;
  // RGBA32 means the bytes lie in the order red, green, blue, alpha on every platform, which the
  // byte indexing below relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  picture.width = rgba->w;
  picture.height = rgba->h;
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) {
    for (int x = 0; x < rgba->w; ++x) {
      // Rows are stepped by pitch because SDL may pad them beyond width * 4 bytes.
      const std::uint8_t* p = pixels + y * rgba->pitch + x * 4;
      // Adds up the differences of the three colours and ignores alpha. Against a backdrop of 40,
      // 40, 40 a pixel of 50, 50, 50 differs by exactly 30 and still counts as backdrop; 50, 50,
      // 51 counts as subject.
      if (std::abs(p[0] - pixels[0]) + std::abs(p[1] - pixels[1]) + std::abs(p[2] - pixels[2]) > 30) ++picture.subject;
    }
  }
  SDL_FreeSurface(rgba);
  return picture;
}

// A missing file reads as an empty string, which then fails as JSON or as a picture in the
// caller's own check.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PortraitList, TakesAnArrayOfRecordsOrTheCatalogueOfTheServersRules) {
  const auto flat = ReadPortraitList(R"([{"unit_id": "7", "gender": 2, "hair": 3, "m_head": true}, {}])");
  ASSERT_TRUE(flat.ok()) << flat.error;
  // The second record is an empty object: it must be kept as a record made of defaults and not
  // dropped.
  ASSERT_EQ(flat.records.size(), 2u);
  EXPECT_EQ(flat.records[0].unit_id, "7");
  EXPECT_EQ(flat.records[0].hair, 3);
  EXPECT_TRUE(flat.records[0].m_head);
  EXPECT_EQ(flat.records[1].board, 25) << "an absent field keeps the record's default";

  // The server's rules keep a character's looks and mesh flags in groups of their own.
  const auto rules = ReadPortraitList(R"({"wallet": {}, "characters": {"catalogue": [
      {"key": "surfer_x", "unit_id": "101", "gender": 1, "pic_url": "surfer_x.png",
       "looks": {"top_dress": 2, "eyes": 1}, "meshes": {"m_leg": true}}]}})");
  ASSERT_TRUE(rules.ok()) << rules.error;
  ASSERT_EQ(rules.records.size(), 1u);
  // Values from the nested groups land in the same flat fields that a plain array record sets
  // directly, so later code need not know which form the list had.
  EXPECT_EQ(rules.records[0].top_dress, 2);
  EXPECT_EQ(rules.records[0].eyes, 1);
  EXPECT_TRUE(rules.records[0].m_leg);
  EXPECT_EQ(rules.records[0].pic_url, "surfer_x.png");

  // The shipped rules: every character the server can hand out.
  const auto shipped = ReadPortraitList(ReadAll(fs::path(TL_SOURCE_DIR) / "server/config/rules.json"));
  ASSERT_TRUE(shipped.ok()) << shipped.error;
  EXPECT_GE(shipped.records.size(), 2u);
}

// The cases fail one level deeper each time: the text, the outer object, the catalogue, an entry,
// and finally a field's type.
TEST(PortraitList, RefusesWhatIsNotAListOfRecords) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[{\"unit_id\": ", "not valid JSON"},
      {R"({"characters": {}})", "neither an array"},
      {R"({"characters": {"catalogue": {}}})", "not an array"},
      {R"([{"unit_id": "1"}, 5])", "record 2 is not an object"},
      {R"([{"gender": "male"}])", "record 1:"},
  };
  for (const auto& c : cases) {
    const auto list = ReadPortraitList(c.text);
    EXPECT_NE(list.error.find(c.error), std::string::npos) << c.text << " gave: " << list.error;
    // Reading is all or nothing: in the case with "record 2" the first entry is good, yet no
    // record may come back. The messages count records from 1.
    EXPECT_TRUE(list.records.empty()) << c.text;
  }
}

TEST(PortraitList, APictureIsNamedByTheRecordOnlyWhenThatNamesAPlainPngFile) {
  const struct {
    const char* picUrl;
    const char* file;
  } cases[] = {
      {"surfer_kai.png", "surfer_kai.png"}, {"Kai-2.png", "Kai-2.png"},  {"../escape.png", "Sprite_3.png"},
      {"/etc/x.png", "Sprite_3.png"},       {"a/b.png", "Sprite_3.png"}, {".hidden.png", "Sprite_3.png"},
      {"kai.jpg", "Sprite_3.png"},          {"", "Sprite_3.png"},        {"a b.png", "Sprite_3.png"},
  };
  for (const auto& c : cases) {
    CharDetails record;
    record.pic_url = c.picUrl;
    // The index counts from 0 and the fallback name from 1, so index 2 gives Sprite_3.png. A path
    // separator, a leading dot, a space, another extension or an empty name all lead to the
    // fallback.
    EXPECT_EQ(PortraitFileName(record, 2), c.file) << c.picUrl;
  }
}

// The failing character comes first on purpose: the second picture can exist only if the run
// carried on after the failure.
TEST(CaptureProfileImage, ACharacterThatFailsIsReportedAndTheNextOneIsStillPictured) {
  const fs::path dir = OutputDir("capture");
  const fs::path out = dir / "portraits";
  // The first surfer asks for a board that does not exist; the second names its picture outside the
  // output folder, so it gets the name of its place in the list.
  std::ofstream(dir / "list.json") << R"([
    {"unit_id": "1", "char_name": "Broken", "gender": 1, "board": 99, "pic_url": "broken.png"},
    {"unit_id": "2", "char_name": "Lani", "gender": 2, "top_dress": 1, "bottom_dress": 1, "hair": 1, "eyes": 1,
     "mouth": 1, "skin": 1, "m_head": true, "m_face": true, "m_neck": true, "m_arm_left": true,
     "m_arm_right": true, "m_hand_left": true, "m_hand_right": true, "pic_url": "../escape.png"}])";
  const ProgramRun run = RunChartool("CaptureProfileImage --size 96 --list " + (dir / "list.json").string() + " --out " +
                              out.string());
  // A run in which a character failed ends with 1, which sets it apart from the 2 that a refused
  // command line gives.
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("[1/2] Broken: the character could not be built"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[2/2] Lani: " + (out / "Sprite_2.png").string()), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(out / "broken.png"));
  // Taken literally, ../escape.png would land one level above the output folder, which is this
  // directory.
  EXPECT_FALSE(fs::exists(dir / "escape.png"));
  const Picture picture = Inspect(ReadAll(out / "Sprite_2.png"));
  EXPECT_EQ(picture.width, 96);
  EXPECT_EQ(picture.height, 96);
  // At least a fifth of the picture has to differ from the backdrop: more than 1843 of 9216
  // pixels.
  EXPECT_GT(picture.subject, 96 * 96 / 5) << "the surfer fills a good part of the portrait";
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().filename(), "Sprite_2.png") << "no partial or stray file is left";
  }
}

TEST(CaptureProfileImage, TheCommandLineRefusesWhatItCannotUse) {
  // TL_SOURCE_DIR has to be a string literal, since the compiler joins it with the text on either
  // side of it.
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"", "A subcommand is required"},
      {"CaptureProfileImage --out /tmp/x", "--list is required"},
      {"CaptureProfileImage --list /nonexistent.json --out /tmp/x", "/nonexistent.json"},
      {"CaptureProfileImage --list " TL_SOURCE_DIR "/server/config/rules.json --out /tmp/x --size 5", "--size"},
      {"CaptureProfileImage --list " TL_SOURCE_DIR "/server/config/rules.json --out /tmp/x --frob", "--frob"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunChartool(c.args);
    EXPECT_EQ(run.code, 2) << c.args << ": " << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << ": " << run.out;
    // Exactly one newline means that the reason is a single line, with no usage text printed
    // around it.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.args << ": " << run.out;
  }
}

// Follows the route the game takes: ask for the remote configuration, read the picture address
// from it, then fetch each character's file below that address.
TEST(Portraits, TheServerHandsOutEveryCharactersPictureAtTheAddressItGivesTheGame) {
  // The server is pointed at the content folder of the build tree, so the portraits must have been
  // baked before this test runs.
  nettest::ServerProcess server({}, {"--content", (fs::path(TL_BINARY_DIR) / "content").string()});
  ASSERT_TRUE(server.running());
  const nlohmann::json config = nlohmann::json::parse(ReadAll(fs::path(TL_SOURCE_DIR) / "server/config/dev.json"));
  httplib::Client client("127.0.0.1", server.port);
  auto reply = client.Post("/get_remoteconfig", {{"x-api-key", config["api_key"].get<std::string>()}},
                           "app_ver=1&device_id=portraits&platform=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  const nlohmann::json remote = nlohmann::json::parse(reply->body, nullptr, false);
  ASSERT_TRUE(remote.contains("profile_pic")) << reply->body;
  const std::string base = remote["profile_pic"];
  const std::string prefix = server.baseUrl();
  // rfind with position 0 tests only the start of the string, so this asserts that the address
  // begins with the running server's own. The substr below depends on it.
  ASSERT_EQ(base.rfind(prefix, 0), 0u) << base;

  const auto shipped = ReadPortraitList(ReadAll(fs::path(TL_SOURCE_DIR) / "server/config/rules.json"));
  ASSERT_TRUE(shipped.ok());
  for (const CharDetails& character : shipped.records) {
    ASSERT_FALSE(character.pic_url.empty()) << character.char_name;
    // Turns the full address into a path for the client. With pics/ left after the prefix and a
    // picture named kai.png, the path is /pics/kai.png. This expects the server's base address to
    // end in a slash, and the picture address too, because the file name is appended directly.
    const std::string path = "/" + base.substr(prefix.size()) + character.pic_url;
    auto picture = client.Get(path.c_str());
    ASSERT_TRUE(picture) << path;
    EXPECT_EQ(picture->status, 200) << path;
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png") << path;
    const Picture seen = Inspect(picture->body);
    EXPECT_EQ(seen.width, 1028) << path;
    EXPECT_EQ(seen.height, 1028) << path;
    // The same one-fifth rule at full size: more than 211356 of the 1056784 pixels.
    EXPECT_GT(seen.subject, 1028 * 1028 / 5) << path;
  }
}


namespace atlas {

// Fills all four channels with one shade, so any single byte read from the atlas tells which
// picture it came from.
tl::Image Flat(int w, int h, std::uint8_t shade) {
  tl::Image image;
  image.width = w;
  image.height = h;
  image.rgba.assign(static_cast<std::size_t>(w) * h * 4, shade);
  return image;
}

TEST(TextureAtlas, PacksPicturesApartWithinTheLimitAndShrinksThemWhenTheyDoNotFit) {
  const tl::Image a = Flat(64, 32, 10), b = Flat(32, 32, 20), c = Flat(100, 10, 30);
  // The strip 100 pixels wide decides the sizes. It needs a side of 128 even when 2048 is allowed,
  // so the atlas grows no larger than necessary. At a limit of 64 halving makes it 50 wide, which
  // fits; at 16 a quarter would still be 25, so the scale has to be 8.
  const struct {
    int maxSize;
    int side;
    int scaleDown;
  } cases[] = {{2048, 128, 1}, {128, 128, 1}, {64, 64, 2}, {16, 16, 8}};
  for (const auto& k : cases) {
    const auto packed = PackAtlas({&a, &b, &c}, k.maxSize);
    ASSERT_TRUE(packed) << k.maxSize;
    EXPECT_EQ(packed->image.width, k.side) << k.maxSize;
    EXPECT_EQ(packed->image.height, k.side) << k.maxSize;
    EXPECT_EQ(packed->scaleDown, k.scaleDown) << k.maxSize;
    ASSERT_EQ(packed->rects.size(), 3u);
    const tl::Image* pictures[] = {&a, &b, &c};
    for (std::size_t i = 0; i < 3; ++i) {
      const AtlasRect& r = packed->rects[i];
      EXPECT_LE(r.x + r.width, 1.f);
      EXPECT_LE(r.y + r.height, 1.f);
      // The rectangle shows its own picture.
      const auto px = packed->image.At(static_cast<int>((r.x + r.width / 2) * k.side),
                                       static_cast<int>((r.y + r.height / 2) * k.side));
      EXPECT_EQ(px[0], pictures[i]->rgba[0]) << k.maxSize << " picture " << i;
      // Comparing only with earlier rectangles covers each pair once.
      for (std::size_t j = 0; j < i; ++j) {
        const AtlasRect& o = packed->rects[j];
        // Two rectangles are apart when one ends before the other starts on at least one axis;
        // sharing an edge is allowed.
        const bool apart = r.x + r.width <= o.x || o.x + o.width <= r.x || r.y + r.height <= o.y ||
                           o.y + o.height <= r.y;
        EXPECT_TRUE(apart) << k.maxSize << ": pictures " << i << " and " << j << " overlap";
      }
    }
  }
  const tl::Image many[] = {Flat(1, 1, 0), Flat(1, 1, 0), Flat(1, 1, 0), Flat(1, 1, 0), Flat(1, 1, 0)};
  // Pictures of one pixel cannot shrink any further and four pixels cannot hold five of them, so
  // the packer has to return nothing instead of leaving one out.
  EXPECT_FALSE(PackAtlas({&many[0], &many[1], &many[2], &many[3], &many[4]}, 2)) << "five pixels in a 2 x 2 atlas";
}

// A coordinate is scaled by the rectangle's size and moved to its corner: u 0.5 gives 0.5 + 0.5 *
// 0.25 = 0.625. Outside 0..1 the fraction is taken first, so u 1.25 acts as 0.25 and gives 0.5625,
// and v -0.25 acts as 0.75 and gives 0.625.
TEST(TextureAtlas, TextureCoordinatesLandInTheirRectangle) {
  const AtlasRect r{0.5f, 0.25f, 0.25f, 0.5f};
  const struct {
    glm::vec2 uv, expected;
  } cases[] = {
      {{0.f, 0.f}, {0.5f, 0.25f}},
      {{1.f, 1.f}, {0.75f, 0.75f}},  // the far edge, not the near one
      {{0.5f, 0.5f}, {0.625f, 0.5f}},
      {{1.25f, -0.25f}, {0.5625f, 0.625f}},  // outside 0..1 the picture repeats
  };
  for (const auto& c : cases) {
    const glm::vec2 got = AtlasUv(c.uv, r);
    EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.uv.x << ", " << c.uv.y;
    EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.uv.x << ", " << c.uv.y;
  }
}

// Options shared by the tests below: the shipped character list, the baked content and small 256
// pixel pictures. The removal switches keep their defaults, which the first test relies on and the
// second turns off.
tl::chartool::CombineOptions GeneratedCharacter(const fs::path& out) {
  tl::chartool::CombineOptions options;
  options.listPath = (fs::path(TL_SOURCE_DIR) / "server/config/rules.json").string();
  options.outDir = out.string();
  options.contentDir = (fs::path(TL_BINARY_DIR) / "content").string();
  options.resourcesDir = (fs::path(TL_SOURCE_DIR) / "content/resources").string();
  options.size = 256;
  return options;
}

TEST(CombineAndAtlas, AGeneratedCharacterBecomesOneMeshOverOneAtlasAndLooksTheSame) {
  const fs::path out = OutputDir("atlas") / "out";
  std::ostringstream progress, errors;
  const auto report = tl::chartool::RunCombineAndAtlas(GeneratedCharacter(out), progress, errors);
  ASSERT_TRUE(report.ok) << errors.str();
  EXPECT_GE(report.renderersBefore, 1);
  // With the default removals only the merged mesh may be left, however many renderers the
  // character started with.
  EXPECT_EQ(report.renderersAfter, 1);
  EXPECT_GT(report.atlasWidth, 0);
  EXPECT_LE(report.atlasWidth, 2048);
  EXPECT_LE(report.atlasHeight, 2048);
  // Blinking eyes and the shading of a lit colour against a baked one leave a few pixels apart; a
  // texture coordinate off its rectangle paints whole parts in another colour.
  EXPECT_LT(report.meanDifference, 3.0) << progress.str();
  // Both limits are needed: the mean catches a slight shift over the whole picture, while the
  // share catches a small area that is badly wrong.
  EXPECT_LT(report.differingShare, 0.04) << progress.str();
  const Picture after = Inspect(ReadAll(report.after));
  // Without this, two equally empty pictures would pass the comparison above; 256 * 256 / 5 asks
  // for more than 13107 drawn pixels.
  EXPECT_GT(after.subject, 256 * 256 / 5) << "the merged surfer is drawn, not an empty rig";
  // Everything it wrote is inside the folder it was given.
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), out).string());
  }
  // Directory iteration has no fixed order. Sorted, "after/" comes before "atlas.png" and that
  // before "before/", so the fixed positions below hold.
  std::sort(written.begin(), written.end());
  // Asserted and not merely expected, because the lines below index the list.
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], "after/" + fs::path(report.after).filename().string());
  EXPECT_EQ(written[1], "atlas.png");
  EXPECT_EQ(written[2], "before/" + fs::path(report.before).filename().string());
}

TEST(CombineAndAtlas, WithEveryRemovalOffTheOldMeshesStayBesideTheMergedOne) {
  auto options = GeneratedCharacter(OutputDir("atlas-keep") / "out");
  options.destroyOldObjects = options.destroyOldRenderers = options.disableOldRenderers = false;
  std::ostringstream progress, errors;
  const auto report = tl::chartool::RunCombineAndAtlas(options, progress, errors);
  ASSERT_TRUE(report.ok) << errors.str();
  // Nothing was removed or switched off, so the merged renderer adds exactly one to the old count,
  // and the picture still has to match.
  EXPECT_EQ(report.renderersAfter, report.renderersBefore + 1);
  EXPECT_LT(report.differingShare, 0.05) << progress.str();
}

}  // namespace atlas

TEST(TestCharNAnim, AScriptBuildsAFemaleCharacterPartByPartAndPlaysEveryMainAnimation) {
  const fs::path dir = OutputDir("workbench");
  const fs::path shot = dir / "workbench.png";
  // The gender toggle starts off: a female character. Choosing 0 in a part list removes the part.
  std::ofstream(dir / "script.txt") << "wait_until workbench idle 10s\n"
                                       "tap Workbench/WorkbenchCanvas/Controls/Create\n"
                                       "wait_until workbench holds charac 10s\n"
                                       "wait_until workbench idle 30s\n"
                                       "choose Workbench/WorkbenchCanvas/Parts/Skin 2\n"
                                       "wait_until workbench idle 10s\n"
                                       "choose Workbench/WorkbenchCanvas/Parts/TopDress 1\n"
                                       "choose Workbench/WorkbenchCanvas/Parts/BottomDress 2\n"
                                       "choose Workbench/WorkbenchCanvas/Parts/Hair 3\n"
                                       "wait_until workbench idle 10s\n"
                                       "expect workbench holds _Hair_\n"
                                       "choose Workbench/WorkbenchCanvas/Parts/Glass 1\n"
                                       "wait_until workbench idle 10s\n"
                                       "choose Workbench/WorkbenchCanvas/Parts/Glass 0\n"
                                       "expect workbench lacks _Glass_\n"
                                       "tap Workbench/WorkbenchCanvas/Body/Tights\n"
                                       "wait 2\n"
                                       "tap Workbench/WorkbenchCanvas/Controls/Build\n"
                                       "wait_until workbench built 30s\n"
                                       "choose Workbench/WorkbenchCanvas/Controls/Sub 2\n"
                                       "wait_s 1\n"
                                       "choose Workbench/WorkbenchCanvas/Controls/Main 2\n"
                                       "choose Workbench/WorkbenchCanvas/Controls/Sub 3\n"
                                       "wait_s 1\n"
                                       "choose Workbench/WorkbenchCanvas/Controls/Main 3\n"
                                       "wait_s 1\n"
                                       "choose Workbench/WorkbenchCanvas/Controls/Main 4\n"
                                       "choose Workbench/WorkbenchCanvas/Controls/Sub 5\n"
                                       "wait_s 1\n"
                                       "screenshot " + shot.string() + "\n";
  const ProgramRun run = RunChartool("TestCharNAnim --script " + (dir / "script.txt").string());
  // Asserted, because a script that stopped early never reached its last step and left no
  // screenshot to inspect.
  ASSERT_EQ(run.code, 0) << run.out;
  const Picture picture = Inspect(ReadAll(shot));
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
  // A tenth of the picture is 92160 pixels.
  EXPECT_GT(picture.subject, 1280 * 720 / 10) << "the controls and the character stand out of the backdrop";

  // A step the workbench cannot take ends the script with the reason.
  std::ofstream(dir / "early.txt") << "choose Workbench/WorkbenchCanvas/Controls/Main 1\n";
  const ProgramRun early = RunChartool("TestCharNAnim --script " + (dir / "early.txt").string());
  // A refused step ends the program with 2, the same code as a refused command line, and the
  // output has to give the reason.
  EXPECT_EQ(early.code, 2) << early.out;
  EXPECT_NE(early.out.find("cannot be used now"), std::string::npos) << early.out;
}

}  // namespace
