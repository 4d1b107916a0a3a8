/*
 * Checks that form encoding turns text into escaped key and value pairs, first byte by byte and
 * then joined with "&" in the order given.
 */
#include "engine/net/form_encoding.hpp"

#include <gtest/gtest.h>

namespace tl {
namespace {

TEST(FormEncoding, EscapesEveryByteOutsideTheUnreservedSet) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  // The last row passes its length, 5, because a string built from the bare literal would stop at
  // the NUL and hold only "nul".
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a+b"},
      {"a+b", "a%2Bb"},
      {"k=v&x", "k%3Dv%26x"},
      {"100%", "100%25"},
      {"line\r\nbreak", "line%0D%0Abreak"},
      {"{\"q\":\"<x>\"}", "%7B%22q%22%3A%22%3Cx%3E%22%7D"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("nul\0x", 5), "nul%00x"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormEscape(c.text), c.escaped) << c.text;
}

TEST(FormEncoding, JoinsFieldsInOrder) {
  EXPECT_EQ(FormEncode({}), "");
  EXPECT_EQ(FormEncode({{"b", "2"}, {"a", ""}, {"e mail", "x@y.z"}}), "b=2&a=&e+mail=x%40y.z");
}

}  // namespace
}  // namespace tl
