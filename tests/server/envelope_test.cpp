/*
 * Compares the text of replies built in two ways, through JsonWriter and as a Reply tree, and
 * checks that RawJson pieces go into that text unquoted. ToBody turns both kinds into the body.
 * Keys keep the order in which they were added, so both sides must add them alike.
 */
#include "server/http/envelope.hpp"
#include "server/http/json_writer.hpp"

#include <gtest/gtest.h>

namespace tls {
namespace {

// The reference text: compact, with UTF-8 left unescaped, and with invalid bytes replaced by
// U+FFFD where the library would otherwise throw.
std::string LibraryText(const Reply& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Replies written as text must be byte for byte what the library writes for the same values:
// the game and stored replies were made with it.
TEST(Envelope, TextRecordsAreTheLibrarysBytes) {
  const std::string texts[] = {
      "plain",     "",           "quote \" and \\ backslash", "tab\tnew\nline\r\x01\x1f", "caf\xc3\xa9 \xe2\x82\xac",
      "del \x7f",  "bad \xff\xfe utf-8", "cut \xe2\x82",      "{code} / <tag>",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Reply tree = Reply::object();
    tree["k"] = text;
    // This is -(2^53 + 1), which a double cannot hold; a writer that went through double would
    // print a last digit of 2.
    tree["n"] = int64_t{-9007199254740993};
    tree["b"] = true;
    tree["o"] = {{"x", 7}, {"y", "Y"}};
    tree["a"] = Reply::array({1, "two", nullptr, 2.5});
    JsonWriter writer;
    writer.Field("k", text).Field("n", int64_t{-9007199254740993}).Flag("b", true);
    writer.Open("o").Field("x", 7).Field("y", "Y").Close();
    writer.Field("a", Reply::array({1, "two", nullptr, 2.5}));
    EXPECT_EQ(ToBody(writer.Finish()), LibraryText(tree));
    EXPECT_EQ(ToBody(tree), LibraryText(tree));
  }
}

TEST(Envelope, RawJsonIsPlacedAsItStandsAtAnyDepth) {
  Reply reply = Done("ok");
  reply["a"] = RawJson(R"({"x":[1,2]})");
  reply["list"] = Reply::array({RawJson("{}"), 3});
  reply["odd \"key\""] = 1;
  EXPECT_EQ(ToBody(reply),
            R"({"status":"S","msg":"ok","response_code":1,"a":{"x":[1,2]},"list":[{},3],"odd \"key\"":1})");
  // Parsing the text back shows that the raw piece became real structure and not a string.
  const Reply parsed = Reply::parse(ToBody(reply));
  EXPECT_EQ(parsed["a"]["x"][1], 2);
}

}  // namespace
}  // namespace tls
