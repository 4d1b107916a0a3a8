/*
 * Builds each surfboard as a closed tube of cross-sections running from tail to nose, then adds
 * three fins. An index selects the length and colours, and also forms the key that names the mesh,
 * its materials and the scene root. One grid of points carries the whole hull, and a callback
 * paints its cells as deck, stripe or bottom.
 */
#include "tools/chargen/board_generator.hpp"

#include "tools/chargen/palette.hpp"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <cstdio>

namespace tl::chargen {

namespace {

struct BoardLook {
  float length;  // m
  glm::vec3 deck, stripe, bottom;
  int stripes;       // 1 or 2 stripes along the deck
  bool paintedNose;  // the nose in the stripe colour
};

// Indices without a case of their own, 25 among them, get the default look, so a new entry in
// BoardIndices needs a case here to look different.
BoardLook LookOf(int index) {
  switch (index) {
    case 1: return {1.7f, {0.2f, 0.78f, 0.8f}, {0.98f, 0.98f, 0.95f}, {0.1f, 0.45f, 0.6f}, 1, false};
    case 2: return {1.65f, {1.0f, 0.84f, 0.25f}, {0.15f, 0.35f, 0.85f}, {0.95f, 0.55f, 0.15f}, 2, false};
    case 3: return {1.75f, {0.98f, 0.5f, 0.25f}, {0.12f, 0.12f, 0.14f}, {0.85f, 0.25f, 0.3f}, 1, true};
    default: return {1.8f, {0.97f, 0.96f, 0.92f}, {0.88f, 0.18f, 0.16f}, {0.2f, 0.45f, 0.8f}, 1, false};
  }
}

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

const std::vector<int>& BoardIndices() {
  static const std::vector<int> indices{1, 2, 3, 25};
  return indices;
}

std::string BoardKey(int index) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", index);
  return std::string("SurfBoard_") + digits;
}

GltfScene MakeBoard(int index) {
  const BoardLook look = LookOf(index);
  const std::string key = BoardKey(index);
  const float halfLength = look.length * 0.5f, halfWidth = 0.26f, thickness = 0.07f;
  const int rows = 26, cols = 32;
  std::vector<glm::vec3> grid;
  std::vector<float> across;  // |z| / half width at each grid point, for the stripes
  for (int r = 0; r < rows; ++r) {
    // Runs from -1 at the tail to +1 at the nose. The width exponents below shape the ends: at u =
    // 0.9 the half width is about 0.06 m, at u = -0.9 about 0.17 m.
    const float u = -1.0f + 2.0f * r / (rows - 1);
    // A pointed nose and a wide, squarer tail.
    const float w = halfWidth * std::pow(std::max(0.0f, 1.0f - u * u), u > 0.0f ? 0.8f : 0.3f) * (1.0f - 0.1f * u);
    const float t = thickness * std::pow(std::max(0.0f, 1.0f - u * u), 0.4f) + 0.008f;
    // The cubic term lifts the front half alone: the nose ends 0.085 m up, the tail 0.015 m.
    const float rocker = 0.07f * std::pow(std::max(u, 0.0f), 3.0f) + 0.015f * u * u;
    for (int c = 0; c < cols; ++c) {
      const float a = glm::two_pi<float>() * c / cols;
      const float ca = std::cos(a), sa = std::sin(a);
      // The power is taken of the absolute value and the sign put back, since a negative base with
      // a fractional exponent gives NaN. Exponents below 1 make the section boxier than an
      // ellipse.
      const float z = w * Sign(ca) * std::pow(std::abs(ca), 0.6f);
      const float y = rocker + 0.5f * t * Sign(sa) * std::pow(std::abs(sa), sa > 0 ? 0.5f : 0.8f);
      grid.emplace_back(u * halfLength, y, z);
      across.push_back(w > 0.0f ? std::abs(z) / halfWidth : 0.0f);
    }
  }
  const Material deck = Paint(key + "_Deck", look.deck.r, look.deck.g, look.deck.b, 0.4f);
  const Material stripe = Paint(key + "_Stripe", look.stripe.r, look.stripe.g, look.stripe.b, 0.4f);
  const Material bottom = Paint(key + "_Bottom", look.bottom.r, look.bottom.g, look.bottom.b, 0.4f);
  MeshBuilder b(nullptr, key);
  b.Surface(grid, rows, cols, true, [&](int r, int c) -> const Material& {
    // Samples the middle of a cell, hence the halves. With 32 columns a single stripe covers
    // columns 7 and 8, and a double one columns 6 and 9.
    const float a = glm::two_pi<float>() * (c + 0.5f) / cols;
    const float u = -1.0f + 2.0f * (r + 0.5f) / (rows - 1);
    if (std::sin(a) < 0.0f) return bottom;
    const float z = std::abs(std::cos(a));
    if (look.paintedNose && u > 0.72f) return stripe;
    if (look.stripes == 1 && z < 0.2f) return stripe;
    if (look.stripes == 2 && z > 0.2f && z < 0.45f) return stripe;
    return deck;
  });
  // Three fins under the tail.
  b.Use(Paint(key + "_Fin", 0.15f, 0.15f, 0.18f, 0.5f));
  // The fins' place along the board follows its length, while their sizes stay fixed.
  const float tailX = -halfLength * 0.78f;
  b.Ellipsoid(Place({tailX, -0.06f, 0.0f}, {0, 0, 20}), {0.06f, 0.05f, 0.007f}, 8, 4);
  for (float z : {-0.11f, 0.11f}) b.Ellipsoid(Place({tailX + 0.12f, -0.045f, z}, {0, 0, 20}), {0.045f, 0.035f, 0.006f}, 8, 4);
  GltfScene scene;
  scene.rootName = key;
  scene.meshes.push_back(b.Take());
  return scene;
}

}  // namespace tl::chargen
