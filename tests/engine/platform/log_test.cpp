/*
 * Checks that log text loses its secrets before a sink sees it. The table feeds single strings to
 * Log::Redact and compares the whole result, so text hidden by mistake fails just like a secret
 * left in. The last test sends a message through Log::Warn to show that the same redaction happens
 * on the way to an installed sink.
 */
#include "engine/platform/log.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/platform/recording_log_sink.hpp"

namespace {

struct RedactionCase {
  const char* what;
  std::string input;
  std::string expected;
  friend void PrintTo(const RedactionCase& c, std::ostream* os) { *os << c.what; }
};

// Both tokens mix letters and digits and are far longer (64 and 44 characters) than the
// 16-character run that the table expects to stay.
const std::string kHexToken = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
const std::string kBase64Token = "q3Rz+Vb/0LkPm2xWc8yN1fGhT5aJdE7oKuIiS4rBn6M=";

class LogRedaction : public testing::TestWithParam<RedactionCase> {};

TEST_P(LogRedaction, HidesSecretsAndKeepsTheRest) {
  EXPECT_EQ(tl::Log::Redact(GetParam().input), GetParam().expected) << GetParam().what;
}

// A key counts by its ending and in any case, so "game_token" and "x-API-key" both match, but
// without a separator, as in "token expired", nothing is hidden. A header loses its scheme along
// with its value. In JSON the quotes stay, and an escaped quote does not end the value. After the
// whole word "otp", runs of 4 to 8 digits on the same line are hidden: 1234 goes, while 123 and
// 123456789 stay. Slashes occur in base64 too, yet long paths with digits must remain readable.
INSTANTIATE_TEST_SUITE_P(
    Table, LogRedaction,
    testing::Values(
        RedactionCase{"plain text stays", "Loaded 3 themes from /work/main/content/themes",
                      "Loaded 3 themes from /work/main/content/themes"},
        RedactionCase{"a long path with digits stays readable",
                      "cannot read /tmp/tidelark-test-20261227-134501/game/lastsurfdata.dat",
                      "cannot read /tmp/tidelark-test-20261227-134501/game/lastsurfdata.dat"},
        RedactionCase{"query parameter", "GET /get_surf?token=abc123&unit_id=7",
                      "GET /get_surf?token=<redacted>&unit_id=7"},
        RedactionCase{"form field ending in token", "game_token=short1; score=500",
                      "game_token=<redacted>; score=500"},
        RedactionCase{"header with scheme", "Authorization: Bearer s3cr3t", "Authorization: <redacted>"},
        RedactionCase{"header key in any case", "x-API-key: k-42\nAccept: */*", "x-API-key: <redacted>\nAccept: */*"},
        RedactionCase{"JSON string", R"({"_token":"abc","nickname":"Rae"})", R"({"_token":"<redacted>","nickname":"Rae"})"},
        RedactionCase{"JSON with spaces and escapes", R"({"password" : "p\"w d", "n": 1})",
                      R"({"password" : "<redacted>", "n": 1})"},
        RedactionCase{"JSON number", R"({"otp": 482913})", R"({"otp": <redacted>})"},
        RedactionCase{"long hex run", "session " + kHexToken + " accepted", "session <redacted> accepted"},
        RedactionCase{"long base64 run", "key=" + kBase64Token, "key=<redacted>"},
        RedactionCase{"long word without digits stays", "ThisIsAVeryLongIdentifierWithoutDigitsInIt/x",
                      "ThisIsAVeryLongIdentifierWithoutDigitsInIt/x"},
        RedactionCase{"short run with digits stays", "device 0123456789abcdef", "device 0123456789abcdef"},
        RedactionCase{"code after the word otp", "Your OTP is 482913.", "Your OTP is <redacted>."},
        RedactionCase{"four and eight digits", "otp 1234, otp code 12345678", "otp <redacted>, otp code <redacted>"},
        RedactionCase{"too few or too many digits stay", "otp 123 and otp 123456789", "otp 123 and otp 123456789"},
        RedactionCase{"digits without the word stay", "score 482913", "score 482913"},
        RedactionCase{"otp inside a word is not the word", "hotpot 482913", "hotpot 482913"},
        RedactionCase{"digits on the next line stay", "otp sent\n482913", "otp sent\n482913"},
        RedactionCase{"key without a value stays", "token expired", "token expired"}));

TEST(Log, SinkReceivesTheRedactedLineAndStopsWhenDestroyed) {
  {
    tl::RecordingLogSink sink;
    // The pieces, including the number 3, are joined into one line. The password sits in the
    // middle of a longer message, so the words before it must survive.
    tl::Log::Warn("login failed for ", 3, " tries, password=hunter2");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].level, tl::LogLevel::Warn);
    EXPECT_EQ(sink.lines[0].message, "login failed for 3 tries, password=<redacted>");
    EXPECT_FALSE(sink.Contains("hunter2"));
    EXPECT_TRUE(sink.Contains("tries", tl::LogLevel::Warn));
    // With a level given, the text must be in a line of that level; the same word logged as a
    // warning does not count.
    EXPECT_FALSE(sink.Contains("tries", tl::LogLevel::Error));
  }
  tl::Log::Info("no sink is installed now");  // must not reach the destroyed sink
}

}  // namespace
