#pragma once
#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/color.hpp"

namespace tl {

/// The arithmetic a tween needs of the values it animates. Float, int, glm vectors and `Color` are
/// provided; another type joins by specialising this.
template <class T>
struct TweenValue {
  static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
  static T Add(const T& a, const T& b) { return a + b; }
};

/// Whole numbers count up: the value is rounded to the nearest step.
template <>
struct TweenValue<int> {
  static int Lerp(int a, int b, float t) {
    return a + static_cast<int>(std::lround(static_cast<double>(b - a) * t));
  }
  static int Add(int a, int b) { return a + b; }
};

template <>
struct TweenValue<Color> {
  static Color Lerp(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }
  static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
};

}  // namespace tl
