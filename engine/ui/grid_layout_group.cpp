/*
 * Sizes and places children in equal cells. The horizontal input pass collects the children and
 * the vertical one counts rows from them, so horizontal must run first. Layout also takes two
 * passes: the horizontal one sets only anchors and sizes, the vertical one sets every position.
 * Column and row counts come from the constraint, or from the rectangle when flexible.
 */
#include "engine/ui/grid_layout_group.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/rect_transform.hpp"

namespace tl {

TL_REGISTER_COMPONENT(GridLayoutGroup);

void GridLayoutGroup::Describe(FieldSet<GridLayoutGroup>& f) {
  DescribeLayoutGroup(f);
  f.Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("startCorner", &GridLayoutGroup::startCorner)
      .Field("startAxis", &GridLayoutGroup::startAxis)
      .Field("constraint", &GridLayoutGroup::constraint)
      .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

namespace {
// Division rounded up: 7 children in rows of 3 give 9 / 3 = 3 rows, and 6 give 8 / 3 = 2.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }
}  // namespace

void GridLayoutGroup::CalculateLayoutInput(int axis) {
  const int count = static_cast<int>(rectChildren().size());
  // A constraint count of zero or less is treated as 1, here and in SetCellsAlongAxis.
  const int fixed = std::max(1, constraintCount);
  if (axis == 0) {
    CollectChildren();
    const int n = static_cast<int>(rectChildren().size());
    int minColumns = 1, preferredColumns = 1;
    if (constraint == Constraint::FixedColumnCount) {
      minColumns = preferredColumns = fixed;
    } else if (constraint == Constraint::FixedRowCount) {
      minColumns = preferredColumns = CeilDiv(n, fixed);
    } else {
      // Prefers a roughly square grid: 10 children give ceil(3.16) = 4 columns, while the minimum
      // stays at one.
      preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float pad = static_cast<float>(padding.horizontal());
    // Each column counts one spacing, so the last one is taken off: padding 10, cells of 100,
    // spacing 5 and 3 columns need 10 + 315 - 5 = 320.
    SetLayoutInputForAxis(pad + (cellSize.x + spacing.x) * minColumns - spacing.x,
                          pad + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
    return;
  }
  int minRows = 1;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = CeilDiv(count, fixed);
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = fixed;
  } else {
    const float width = rectTransform()->rect().width;
    // The inverse of that sum, with one spacing added back: width 320 gives (310 + 5) / 105 = 3
    // columns. The 0.001 keeps rounding error from turning an exact fit into 2. The width must
    // already be final here.
    const int columns = std::max(
        1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
    minRows = CeilDiv(count, columns);
  }
  const float space = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * minRows - spacing.y;
  SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetLayout(int axis) { SetCellsAlongAxis(axis); }

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  const std::vector<RectTransform*>& children = rectChildren();
  const int count = static_cast<int>(children.size());
  if (axis == 0) {
    // Sizes first; positions need both axes and come in the vertical pass.
    for (RectTransform* child : children) {
      child->SetAnchors({0.f, 1.f}, {0.f, 1.f});
      child->SetSizeDelta(cellSize);
    }
    return;
  }
  // The clamps below also need count to be at least 1 for a valid range.
  if (count == 0) return;
  const glm::vec2 size = rectTransform()->rect().size();
  const int fixed = std::max(1, constraintCount);
  int cellsX = 1, cellsY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellsX = fixed;
    if (count > cellsX) cellsY = CeilDiv(count, cellsX);
  } else if (constraint == Constraint::FixedRowCount) {
    cellsY = fixed;
    if (count > cellsY) cellsX = CeilDiv(count, cellsY);
  } else {
    auto fit = [](float available, float cell, float gap) {
      if (cell + gap <= 0) return INT_MAX;
      return std::max(1, static_cast<int>(std::floor((available + gap + 0.001f) / (cell + gap))));
    };
    cellsX = fit(size.x - padding.horizontal(), cellSize.x, spacing.x);
    cellsY = fit(size.y - padding.vertical(), cellSize.y, spacing.y);
  }
  // Splits the enum value into two flags: an odd value is a right corner, and 2 or more is a lower
  // one.
  const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int perMainAxis, actualX, actualY;
  if (startAxis == StartAxis::Horizontal) {
    perMainAxis = cellsX;
    // The cells in use, not those that would fit, so that alignment and mirroring act on the
    // filled block: 2 children where 5 columns fit give actualX 2.
    actualX = std::clamp(cellsX, 1, count);
    actualY = std::clamp(cellsY, 1, CeilDiv(count, perMainAxis));
  } else {
    perMainAxis = cellsY;
    actualY = std::clamp(cellsY, 1, count);
    actualX = std::clamp(cellsX, 1, CeilDiv(count, perMainAxis));
  }
  const glm::vec2 required(actualX * cellSize.x + (actualX - 1) * spacing.x,
                           actualY * cellSize.y + (actualY - 1) * spacing.y);
  const glm::vec2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
  for (int i = 0; i < count; ++i) {
    int x, y;
    if (startAxis == StartAxis::Horizontal) {
      // With 3 cells per row, child 4 lands at column 1, row 1.
      x = i % perMainAxis;
      y = i / perMainAxis;
    } else {
      x = i / perMainAxis;
      y = i % perMainAxis;
    }
    // Mirrors the index within the block: with 3 columns in use, column 0 becomes 2.
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    SetChildAlongAxis(*children[i], 0, start.x + (cellSize.x + spacing.x) * x, cellSize.x);
    SetChildAlongAxis(*children[i], 1, start.y + (cellSize.y + spacing.y) * y, cellSize.y);
  }
}

}  // namespace tl
