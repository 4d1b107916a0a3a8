#pragma once
#include <glm/vec2.hpp>

#include "engine/ui/layout_group.hpp"

namespace tl {

/// Places its children in a grid of `cellSize` cells, `spacing` apart, filling rows (or columns)
/// from `startCorner`; the number of columns or rows follows the rectangle unless constrained.
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class StartAxis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  glm::vec2 cellSize{100.f, 100.f};
  glm::vec2 spacing{0.f};
  Corner startCorner = Corner::UpperLeft;
  StartAxis startAxis = StartAxis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis) override;

  static void Describe(FieldSet<GridLayoutGroup>& f);

 protected:
  void AddLayoutInputs(LayoutDigest& d) const override {
    d.Add(cellSize.x, cellSize.y, spacing.x, spacing.y, startCorner, startAxis, constraint, constraintCount);
  }

 private:
  void SetCellsAlongAxis(int axis);
};

}  // namespace tl
