#pragma once
// JSON forms of the engine's value types, so component fields of these types need no glue:
// vectors as arrays ([x, y] / [x, y, z] / [x, y, z, w]), quaternions as Euler degrees [x, y, z],
// colours as "#RRGGBB[AA]" or [r, g, b(, a)] in 0..1.
#include <nlohmann/json.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/color.hpp"

namespace nlohmann {

template <glm::length_t N>
struct adl_serializer<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static void to_json(json& j, const V& v) {
    j = json::array();
    for (glm::length_t i = 0; i < N; ++i) j.push_back(v[i]);
  }
  static void from_json(const json& j, V& v) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N)) throw json::type_error::create(302, "expected an array of " + std::to_string(N) + " numbers", &j);
    for (glm::length_t i = 0; i < N; ++i) v[i] = j.at(static_cast<std::size_t>(i)).get<float>();
  }
};

template <glm::length_t N>
struct adl_serializer<glm::vec<N, int, glm::defaultp>> {
  using V = glm::vec<N, int, glm::defaultp>;
  static void to_json(json& j, const V& v) {
    j = json::array();
    for (glm::length_t i = 0; i < N; ++i) j.push_back(v[i]);
  }
  static void from_json(const json& j, V& v) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N)) throw json::type_error::create(302, "expected an array of " + std::to_string(N) + " integers", &j);
    for (glm::length_t i = 0; i < N; ++i) v[i] = j.at(static_cast<std::size_t>(i)).get<int>();
  }
};

template <>
struct adl_serializer<tl::Color> {
  static void to_json(json& j, const tl::Color& c) { j = c.ToHex(); }
  static void from_json(const json& j, tl::Color& c) {
    if (j.is_string()) {
      auto parsed = tl::Color::FromHex(j.get<std::string>());
      if (!parsed) throw json::type_error::create(302, "not a colour: " + j.get<std::string>(), &j);
      c = *parsed;
      return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
      c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.f};
      return;
    }
    throw json::type_error::create(302, "expected a colour", &j);
  }
};

}  // namespace nlohmann
