#pragma once
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Fills its children's sprites from a list when it starts: child i shows `bg`[i] (asset keys);
/// children beyond the list keep their own sprites.
class ImageUpdater : public tl::Component {
 public:
  int length = 0;  // its child count
  std::vector<std::string> bg = {"", "", ""};
  float startPos = 0;  // world x when it started

  static void Describe(tl::FieldSet<ImageUpdater>& f);
  void Start() override;
};
