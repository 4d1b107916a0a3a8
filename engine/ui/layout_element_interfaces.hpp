#pragma once
#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tl {

/// Folds the plain fields a layout part reads into one number, so that a second layout pass in a
/// frame can tell whether any of them changed since the first.
class LayoutDigest {
 public:
  template <class... T>
  LayoutDigest& Add(const T&... values) {
    (Mix(values), ...);
    return *this;
  }
  std::uint64_t value() const { return h_; }

 private:
  void Word(std::uint64_t x) {
    h_ = (h_ ^ x) * 0x100000001b3ULL;
    h_ ^= h_ >> 29;
  }
  template <class T>
  void Mix(const T& v) {
    if constexpr (std::is_same_v<T, float>) {
      Word(std::bit_cast<std::uint32_t>(v));
    } else if constexpr (std::is_enum_v<T>) {
      Word(static_cast<std::uint64_t>(v));
    } else if constexpr (std::is_integral_v<T>) {
      Word(static_cast<std::uint64_t>(v));
    } else {
      const std::string_view s(v);
      Word(s.size());
      for (char c : s) Word(static_cast<unsigned char>(c));
    }
  }
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// The two sides of automatic layout. Each frame, for the horizontal axis (0) and then the vertical
// axis (1), every layout element computes its sizes (children before parents), then every layout
// controller places what it controls (parents before children, self controllers first).

/// Something with layout sizes. A negative size means "no opinion"; among the elements of one object
/// the highest `layoutPriority` with an opinion wins (the largest value among equals).
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInput(int axis) {}
  virtual float minSize(int axis) const = 0;
  virtual float preferredSize(int axis) const = 0;
  virtual float flexibleSize(int axis) const = 0;
  virtual int layoutPriority() const { return 0; }
  /// A digest of the plain fields its sizes come from (rectangles and the hierarchy aside).
  virtual std::uint64_t layoutInputs() const { return 0; }
};

/// Something that sets RectTransform sizes and positions (layout groups, fitters).
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayout(int axis) = 0;
  /// A digest of the plain fields its placement comes from (rectangles and the hierarchy aside).
  virtual std::uint64_t layoutInputs() const { return 0; }
};

/// A controller of its own object's rectangle (fitters): runs before the object's other controllers.
class ILayoutSelfController : public ILayoutController {};

}  // namespace tl
