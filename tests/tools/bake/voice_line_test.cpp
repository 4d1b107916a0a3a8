/*
 * Checks that a voice line parsed from JSON is either refused with an error naming the offending
 * field or rendered to PCM audio by an external speech program. The render cases share a fixture
 * that gives each test a fresh scratch folder, which must be empty again after a success and after
 * a failure alike.
 */
#include "tools/bake/voice_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using tl::bake::VoiceLine;
namespace fs = std::filesystem;

TEST(VoiceLine, RefusesFieldsThatCouldTurnIntoOptions) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"voice": "en"})", "text"},
      {R"({"text": ""})", "text"},
      {R"({"text": "hi", "voice": "--stdout"})", "voice"},
      {R"({"text": "hi", "voice": "en us"})", "voice"},
      {R"({"text": "hi", "voice": "../../etc/x"})", "voice"},
      {R"({"text": "hi", "speed": 5})", "speed"},
      {R"({"text": "hi", "pitch": "high"})", "pitch"},
      {R"({"text": "hi", "shell": "rm"})", "not a known field"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(VoiceLine::Parse(text, error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << "\n got: " << error;
  }
}

class VoiceLineRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string; dir is taken
    // from the pattern only after the call.
    std::string pattern = (fs::temp_directory_path() / "tl-voice-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_F(VoiceLineRender, SpeaksTextThatLooksLikeAnOptionAndLeavesNoFiles) {
  std::string error;
  const auto line = VoiceLine::Parse(R"({"text": "-w /tmp/owned.wav great ride", "voice": "en-us", "speed": 200})", error);
  ASSERT_TRUE(line) << error;
  tl::bake::PcmAudio audio;
  ASSERT_TRUE(line->Render("espeak-ng", dir, audio, error)) << error;
  // For one channel this asks for more than a quarter of a second of sound: at 22050 samples a
  // second, more than 5512 samples.
  EXPECT_GT(audio.samples.size(), static_cast<std::size_t>(audio.sampleRate / 4));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(VoiceLineRender, AMissingProgramIsAnError) {
  std::string error;
  const auto line = VoiceLine::Parse(R"({"text": "hello"})", error);
  ASSERT_TRUE(line);
  tl::bake::PcmAudio audio;
  EXPECT_FALSE(line->Render("/nonexistent/espeak-ng", dir, audio, error));
  EXPECT_NE(error.find("/nonexistent/espeak-ng"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
