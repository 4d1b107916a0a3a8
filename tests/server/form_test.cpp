/*
 * Pins down how request input becomes values. ParseUrlEncoded decodes a body into pairs and keeps
 * repeats, Form::FromPairs refuses those repeats, and the form's readers then check one field at a
 * time against limits given by the caller. Nicknames and email addresses have their own cleaning
 * functions, which return the tidied text or nothing.
 */
#include "server/http/form.hpp"
#include "server/routes/accounts.hpp"
#include "server/routes/views.hpp"

#include <gtest/gtest.h>

namespace tls {
namespace {

TEST(Form, RepeatedFieldsAreRefused) {
  EXPECT_FALSE(Form::FromPairs({{"a", "1"}, {"a", "2"}}));
  EXPECT_TRUE(Form::FromPairs({{"a", "1"}, {"b", "2"}}));
}

TEST(Form, UrlEncodedBodiesDecodeLikeBrowsersSendThem) {
  using Pairs = std::multimap<std::string, std::string>;
  struct DecodeCase {
    const char* body;
    // No value means the body is refused as a whole, which differs from the empty set of pairs
    // that an empty body gives.
    std::optional<Pairs> pairs;
  };
  // Only the first equals sign splits, so a=b=c keeps b=c as its value, and empty pieces between
  // ampersands are skipped. A percent sign without two hex digits after it refuses the body, in a
  // key as well as in a value.
  const DecodeCase cases[] = {
      {"a=1&b=x+y%21", Pairs{{"a", "1"}, {"b", "x y!"}}},
      {"&&a=1&", Pairs{{"a", "1"}}},
      {"flag", Pairs{{"flag", ""}}},
      {"a=b=c", Pairs{{"a", "b=c"}}},
      {"e=%40%3d%C3%B1", Pairs{{"e", "@=\xc3\xb1"}}},
      {"a=1&a=2", Pairs{{"a", "1"}, {"a", "2"}}},  // kept, so that Form refuses the repeat
      {"", Pairs{}},
      {"a=%zz", std::nullopt},
      {"a=%4", std::nullopt},
      {"a=%", std::nullopt},
      {"%=1", std::nullopt},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(ParseUrlEncoded(c.body), c.pairs) << c.body;
}

TEST(Form, TextAndNumbersAreReadStrictly) {
  // The literal for utf is split because the a after \xb1 would otherwise be read as another hex
  // digit.
  const auto form = Form::FromPairs({{"n", "42"}, {"neg", "-3"}, {"plus", "+3"}, {"space", " 4"}, {"big", "99999999999999999999"},
                                     {"ctl", "a\nb"}, {"utf", "ma\xc3\xb1" "ana"}, {"bad", "\xc3("}, {"over", "\xc0\xaf"}});
  ASSERT_TRUE(form);
  EXPECT_EQ(form->Int("n", 0, 100), 42);
  // A number out of range gives no value, just like a missing one; it is not clamped to 41.
  EXPECT_FALSE(form->Int("n", 0, 41));
  EXPECT_EQ(form->Int("neg", -5, 0), -3);
  EXPECT_FALSE(form->Int("plus", 0, 9));
  EXPECT_FALSE(form->Int("space", 0, 9));
  // Twenty nines exceed INT64_MAX, so overflow has to be detected and not wrapped.
  EXPECT_FALSE(form->Int("big", 0, INT64_MAX));
  EXPECT_FALSE(form->Int("missing", 0, 9));
  EXPECT_FALSE(form->Text("ctl", 10));
  EXPECT_TRUE(form->Text("utf", 10));
  EXPECT_FALSE(form->Text("utf", 5));
  // Here \xc3 lacks its continuation byte, and \xc0\xaf is an overlong form of the slash; both are
  // invalid UTF-8.
  EXPECT_FALSE(form->Text("bad", 10));
  EXPECT_FALSE(form->Text("over", 10));
  EXPECT_EQ(form->OptionalText("missing", 5), "");
}

TEST(PlainNickname, AcceptsPlainNamesTrimmedAndRefusesTheRest) {
  // Sixteen letters pass and seventeen do not, while two are too few. Outer spaces are trimmed,
  // but a double space inside refuses the name instead of being folded.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  Kai Surf ", "Kai Surf"},
      {"a_b.c-d", "a_b.c-d"},
      {"ab", std::nullopt},
      {"   ", std::nullopt},
      {"<b>x</b>", std::nullopt},
      {"x'; DROP TABLE accounts;--", std::nullopt},
      {"two  spaces", std::nullopt},
      {"seventeen chars!!", std::nullopt},
      {"abcdefghijklmnopq", std::nullopt},
      {"abcdefghijklmnop", "abcdefghijklmnop"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(PlainNickname(raw), expected) << raw;
}

TEST(NormalisedEmail, FollowsTheGamesAddressShape) {
  // Accepted addresses come back trimmed and in lower case. The endings .com and .uk pass, while
  // the four-letter .info is refused.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {" Sam.Lee+x@Mail.com ", "sam.lee+x@mail.com"},
      {"a@b.co.uk", "a@b.co.uk"},
      {"a@b.info", std::nullopt},
      {"a@b", std::nullopt},
      {"@b.com", std::nullopt},
      {"a@@b.com", std::nullopt},
      {"a b@c.com", std::nullopt},
      {"a@b.com.", std::nullopt},
      {"a\r\nBcc: x@y.com@b.com", std::nullopt},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(NormalisedEmail(raw), expected) << raw;
}

}  // namespace
}  // namespace tls
