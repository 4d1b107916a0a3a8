// The character tool: reading the list of characters, naming their pictures, and the real program
// against the baked content; then the real server handing out the portraits the build made.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL_image.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/game/net/server_process.hpp"
#include "tests/tools/program_run.hpp"
#include "tools/chartool/portrait_list.hpp"

namespace {

namespace fs = std::filesystem;
using tl::chartool::PortraitFileName;
using tl::chartool::ReadPortraitList;

fs::path OutputDir(const std::string& name) {
  const fs::path dir = fs::path(TL_BINARY_DIR) / "test-output" / "chartool" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using tooltest::ProgramRun;

ProgramRun RunChartool(const std::string& args) { return tooltest::RunProgram(std::string(TL_CHARTOOL_BINARY) + " " + args); }

/// Size of a PNG and how many of its pixels differ from the backdrop colour of its top-left corner.
struct Picture {
  int width = 0, height = 0, subject = 0;
};

Picture Inspect(const std::string& bytes) {
  Picture picture;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!loaded) return picture;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  picture.width = rgba->w;
  picture.height = rgba->h;
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) {
    for (int x = 0; x < rgba->w; ++x) {
      const std::uint8_t* p = pixels + y * rgba->pitch + x * 4;
      if (std::abs(p[0] - pixels[0]) + std::abs(p[1] - pixels[1]) + std::abs(p[2] - pixels[2]) > 30) ++picture.subject;
    }
  }
  SDL_FreeSurface(rgba);
  return picture;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PortraitList, TakesAnArrayOfRecordsOrTheCatalogueOfTheServersRules) {
  const auto flat = ReadPortraitList(R"([{"unit_id": "7", "gender": 2, "hair": 3, "m_head": true}, {}])");
  ASSERT_TRUE(flat.ok()) << flat.error;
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
  EXPECT_EQ(rules.records[0].top_dress, 2);
  EXPECT_EQ(rules.records[0].eyes, 1);
  EXPECT_TRUE(rules.records[0].m_leg);
  EXPECT_EQ(rules.records[0].pic_url, "surfer_x.png");

  // The shipped rules: every character the server can hand out.
  const auto shipped = ReadPortraitList(ReadAll(fs::path(TL_SOURCE_DIR) / "server/config/rules.json"));
  ASSERT_TRUE(shipped.ok()) << shipped.error;
  EXPECT_GE(shipped.records.size(), 2u);
}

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
    EXPECT_EQ(PortraitFileName(record, 2), c.file) << c.picUrl;
  }
}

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
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("[1/2] Broken: the character could not be built"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[2/2] Lani: " + (out / "Sprite_2.png").string()), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(out / "broken.png"));
  EXPECT_FALSE(fs::exists(dir / "escape.png"));
  const Picture picture = Inspect(ReadAll(out / "Sprite_2.png"));
  EXPECT_EQ(picture.width, 96);
  EXPECT_EQ(picture.height, 96);
  EXPECT_GT(picture.subject, 96 * 96 / 5) << "the surfer fills a good part of the portrait";
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().filename(), "Sprite_2.png") << "no partial or stray file is left";
  }
}

TEST(CaptureProfileImage, TheCommandLineRefusesWhatItCannotUse) {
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
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.args << ": " << run.out;
  }
}

TEST(Portraits, TheServerHandsOutEveryCharactersPictureAtTheAddressItGivesTheGame) {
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
  ASSERT_EQ(base.rfind(prefix, 0), 0u) << base;

  const auto shipped = ReadPortraitList(ReadAll(fs::path(TL_SOURCE_DIR) / "server/config/rules.json"));
  ASSERT_TRUE(shipped.ok());
  for (const CharDetails& character : shipped.records) {
    ASSERT_FALSE(character.pic_url.empty()) << character.char_name;
    const std::string path = "/" + base.substr(prefix.size()) + character.pic_url;
    auto picture = client.Get(path.c_str());
    ASSERT_TRUE(picture) << path;
    EXPECT_EQ(picture->status, 200) << path;
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png") << path;
    const Picture seen = Inspect(picture->body);
    EXPECT_EQ(seen.width, 1028) << path;
    EXPECT_EQ(seen.height, 1028) << path;
    EXPECT_GT(seen.subject, 1028 * 1028 / 5) << path;
  }
}

}  // namespace
