/*
 * Builds the text of one JSON object by appending to a single buffer: the constructor writes the
 * outer brace, each field adds its key and value, and Finish closes the object. Nothing already
 * written is revisited, so calls must come in output order, with each Open matched by a Close
 * before Finish.
 */
#include "server/http/json_writer.hpp"

#include <cassert>
#include <charconv>

namespace tls {

JsonWriter::JsonWriter(std::size_t reserve) {
  text.reserve(reserve);
  text += '{';
}

void JsonWriter::Key(std::string_view key) {
  if (!first) text += ',';
  first = false;
  text += '"';
  text += key;
  text += "\":";
}

JsonWriter& JsonWriter::Field(std::string_view key, std::string_view value) {
  Key(key);
  if (IsPlainJsonText(value)) {
    text += '"';
    text += value;
    text += '"';
  } else {
    AppendBody(Reply(std::string(value)), text);  // escapes and replaces bad UTF-8 exactly as every reply does
  }
  return *this;
}

JsonWriter& JsonWriter::Field(std::string_view key, int64_t value) {
  Key(key);
  // The longest int64_t, -9223372036854775808, takes 20 characters, so the conversion cannot run
  // out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
  return *this;
}

JsonWriter& JsonWriter::Flag(std::string_view key, bool value) {
  Key(key);
  text += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Field(std::string_view key, const Reply& value) {
  Key(key);
  AppendBody(value, text);
  return *this;
}

JsonWriter& JsonWriter::Open(std::string_view key) {
  Key(key);
  text += '{';
  // A fresh object needs no comma before its first key; Close clears the flag again for the next
  // sibling, giving "a":{"b":1},"c":2.
  first = true;
  ++depth;
  return *this;
}

JsonWriter& JsonWriter::Close() {
  assert(depth > 1 && "Close without Open");
  text += '}';
  first = false;
  --depth;
  return *this;
}

Reply JsonWriter::Finish() {
  assert(depth == 1 && "an object opened under a key was not closed");
  text += '}';
  return RawJson(text);
}

}  // namespace tls
