/*
 * Turns a JSON text into `CharDetails` records and names the PNG file for each record's portrait.
 * A list comes back either whole or with `error` set and no records, so a caller never sees half
 * of one. `PortraitFileName` then takes a record and its zero-based position in that list.
 */
#include "tools/chartool/portrait_list.hpp"

#include <nlohmann/json.hpp>

namespace tl::chartool {

namespace {

constexpr std::size_t kMaxFileName = 128;  // characters

// Letters, digits, '_', '-' and '.' leave no room for a path separator, so the name cannot lead
// into another folder. "a.png" passes; "a.PNG" fails, since the ending is matched by case.
bool PlainPngName(const std::string& name) {
  if (name.empty() || name.size() > kMaxFileName || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

}  // namespace

PortraitList ReadPortraitList(std::string_view text) {
  PortraitList list;
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    list.error = "the list is not valid JSON";
    return list;
  }
  const nlohmann::json* records = &doc;
  if (doc.is_object()) {
    const auto characters = doc.find("characters");
    if (characters == doc.end() || !characters->is_object() || !characters->contains("catalogue")) {
      list.error = "the list is neither an array of records nor a rules document with characters.catalogue";
      return list;
    }
    records = &(*characters)["catalogue"];
  }
  if (!records->is_array()) {
    list.error = "the list of records is not an array";
    return list;
  }
  for (std::size_t i = 0; i < records->size(); ++i) {
    nlohmann::json record = (*records)[i];
    if (!record.is_object()) {
      list.error = "record " + std::to_string(i + 1) + " is not an object";
      list.records.clear();
      return list;
    }
    // The rules' catalogue keeps the looks and the mesh flags in groups; the record has them flat.
    for (const char* group : {"looks", "meshes"}) {
      if (auto it = record.find(group); it != record.end() && it->is_object()) {
        // Copied first, because erasing the group destroys what `it` points at. `update` lets a
        // group's field replace a flat one of the same name.
        const nlohmann::json fields = *it;
        record.erase(group);
        record.update(fields);
      }
    }
    try {
      list.records.push_back(record.get<CharDetails>());
    } catch (const nlohmann::json::exception& e) {
      list.error = "record " + std::to_string(i + 1) + ": " + e.what();
      list.records.clear();
      return list;
    }
  }
  return list;
}

std::string PortraitFileName(const CharDetails& record, std::size_t index) {
  if (PlainPngName(record.pic_url)) return record.pic_url;
  return "Sprite_" + std::to_string(index + 1) + ".png";
}

}  // namespace tl::chartool
