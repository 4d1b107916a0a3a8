/*
 * Converts a material to compact JSON and back. Parse checks the field names first and then the
 * fields that are present; an absent field keeps its default, so {} gives a white, untextured
 * material.
 */
#include "engine/assets/material_info.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_key.hpp"

namespace tl {

std::string MaterialInfo::ToJson() const {
  nlohmann::ordered_json doc;
  doc["baseColor"] = baseColor;
  // Left out when empty, so an untextured material reads back with the default empty key.
  if (!texture.empty()) {
    doc["texture"] = texture;
  }
  return doc.dump();
}

std::optional<MaterialInfo> MaterialInfo::Parse(std::string_view text, std::string& error) {
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "material is not a JSON object";
    return std::nullopt;
  }
  for (const auto& [name, value] : doc.items()) {
    if (name != "baseColor" && name != "texture") {
      error = "material has an unknown field \"" + name + "\"";
      return std::nullopt;
    }
  }
  MaterialInfo info;
  if (doc.contains("baseColor")) {
    const auto& color = doc["baseColor"];
    if (!color.is_array() || (color.size() != 3 && color.size() != 4)) {
      error = "material baseColor must be [r, g, b] or [r, g, b, a]";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < color.size(); ++i) {
      // Anything that is not a number becomes -1, which fails the range check below, so both
      // mistakes share one message.
      const double channel = color[i].is_number() ? color[i].get<double>() : -1.0;
      if (!(channel >= 0.0 && channel <= 1.0)) {
        error = "material baseColor channels must be numbers from 0 to 1";
        return std::nullopt;
      }
      // With three channels the loop never reaches index 3, and alpha keeps its default of 1.
      info.baseColor[i] = static_cast<float>(channel);
    }
  }
  if (doc.contains("texture")) {
    const auto& texture = doc["texture"];
    if (!texture.is_string() || !IsValidAssetKey(texture.get_ref<const std::string&>())) {
      error = "material texture must be a valid asset key";
      return std::nullopt;
    }
    info.texture = texture.get<std::string>();
  }
  return info;
}

}  // namespace tl
