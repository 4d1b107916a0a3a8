/*
 * Makes the skin and nail polish materials of one gender, draws the polish textures, and encodes
 * both kinds of asset as bytes. MakeMaterials and MakeTextures walk the same colour table with the
 * same numbering, so a claw material's texture key matches the texture made for it. MaterialJson
 * and TexturePng then encode one asset at a time.
 */
#include "tools/chargen/material_generator.hpp"

#include "tools/chargen/part_generator.hpp"

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace tl::chargen {

namespace {

struct Tone {
  float r, g, b;
  const char* name;
};

// Light, tanned and deep skin; the claw colours are nail polish.
constexpr Tone kSkins[] = {{0.98f, 0.82f, 0.7f, "light"}, {0.82f, 0.58f, 0.4f, "tanned"}, {0.52f, 0.34f, 0.22f, "deep"}};
constexpr Tone kClaws[] = {{0.9f, 0.2f, 0.25f, "coral red"}, {0.15f, 0.75f, 0.8f, "turquoise"}, {0.95f, 0.75f, 0.2f, "gold"}};

constexpr int kTextureSize = 16;  // px

// Both the materials and the textures take their key from here; building it separately in either
// place could break the link between them.
std::string TextureKey(Gender gender, int index) { return AssetKey(gender, "Claws_Tex", index); }

}  // namespace

std::vector<MaterialAsset> MakeMaterials(Gender gender) {
  std::vector<MaterialAsset> out;
  for (int i = 0; i < 3; ++i) {
    const Tone& t = kSkins[i];
    out.push_back({AssetKey(gender, "Skin_Mat", i + 1), std::string("skin, ") + t.name, {t.r, t.g, t.b, 1.0f}, ""});
  }
  for (int i = 0; i < 3; ++i) {
    const Tone& t = kClaws[i];
    out.push_back({AssetKey(gender, "Claws_Mat", i + 1), std::string("nail polish, ") + t.name, {t.r, t.g, t.b, 1.0f},
                   TextureKey(gender, i + 1)});
  }
  return out;
}

std::vector<TextureAsset> MakeTextures(Gender gender) {
  std::vector<TextureAsset> out;
  for (int i = 0; i < 3; ++i) {
    TextureAsset t;
    t.key = TextureKey(gender, i + 1);
    t.description = std::string("gloss of the ") + kClaws[i].name + " nail polish (grey, tinted by the material colour)";
    t.width = t.height = kTextureSize;
    for (int y = 0; y < kTextureSize; ++y) {
      for (int x = 0; x < kTextureSize; ++x) {
        // Darker towards the cuticle, a bright diagonal highlight; each index has its own sheen.
        const float v = static_cast<float>(y) / (kTextureSize - 1);
        // Distance from a diagonal, as a fraction of the texture size. The highlight runs along x
        // = y - 3 for the first polish, y - 1 for the second and y + 1 for the third.
        const float d = std::abs(static_cast<float>(x - y) + 3.0f - 2.0f * i) / kTextureSize;
        // Fades out within three pixels: 0.35 on the diagonal, about 0.22 one pixel away, 0.09 at
        // two and zero from three on.
        const float shine = std::max(0.0f, 1.0f - d * 6.0f) * 0.35f;
        // The clamp matters near the last row, where 0.95 plus a full highlight would reach 1.3
        // and overflow the byte.
        const float level = std::clamp(0.7f + 0.25f * v + shine, 0.0f, 1.0f);
        const auto c = static_cast<unsigned char>(level * 255.0f + 0.5f);
        t.rgba.insert(t.rgba.end(), {c, c, c, 255});
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::string MaterialJson(const MaterialAsset& m) {
  // The manifest carries the key; the material file holds only its look, as the asset system reads it.
  nlohmann::ordered_json j;
  nlohmann::ordered_json colour = nlohmann::ordered_json::array();
  // Rounding as a double removes float noise: 0.82f widens to 0.81999999..., and is written as
  // 0.82.
  for (float c : m.color) colour.push_back(std::round(static_cast<double>(c) * 1000.0) / 1000.0);
  j["baseColor"] = colour;
  if (!m.texture.empty()) j["texture"] = m.texture;
  return j.dump(2) + "\n";
}

// stb takes a plain function pointer, so the output vector is passed through the context argument.
// `rgba` must hold width * height * 4 bytes, with no padding between rows.
std::vector<unsigned char> TexturePng(const TextureAsset& t) {
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        const auto* p = static_cast<const unsigned char*>(data);
        out->insert(out->end(), p, p + size);
      },
      &png, t.width, t.height, 4, t.rgba.data(), t.width * 4);
  return png;
}

}  // namespace tl::chargen
