#pragma once
#include "engine/core/component.hpp"

namespace tl {

/// Clips the objects below it to its rectangle, with no graphic of its own involved.
class RectMask2D : public Component {};

}  // namespace tl
