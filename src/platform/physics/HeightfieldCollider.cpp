// Terrain height grids.
#include "platform/physics/Physics_local.h"

#include "platform/scene/Object.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <string>

using namespace physics_internal;

// Checks a height grid and stores it with its range for makeShape in Collider.cpp, which builds
// the Bullet terrain from it.
HeightfieldCollider::HeightfieldCollider() : Collider(ColliderKind::Heightfield) {}

// The first failed check names the problem. The count is compared in size_t so that a large grid
// cannot overflow int, and the negated comparisons also reject a NaN cell size.
bool HeightfieldCollider::setHeights(int columns, int rows, std::vector<float> heights, vec2 cellSize) {
    std::string problem;
    if (columns < 2 || rows < 2)
        problem = "the grid is " + std::to_string(columns) + " x " + std::to_string(rows) + ", at least 2 x 2 needed";
    else if (heights.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows))
        problem = std::to_string(heights.size()) + " heights for a " + std::to_string(columns) + " x " +
                  std::to_string(rows) + " grid";
    else if (!(cellSize.x > 0.0f) || !(cellSize.y > 0.0f) || !std::isfinite(cellSize.x) || !std::isfinite(cellSize.y))
        problem = "the cell size is not positive";
    else if (!std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); }))
        problem = "a height is not finite";
    if (!problem.empty()) {
        logging::warn(kTag, "heightfield on \"" + object().name() + "\" left empty: " + problem);
        // With zero columns makeShape returns no shape, so the previous terrain does not linger
        // after a rejected grid.
        columns_ = rows_ = 0;
        heights_.clear();
        shapeChanged();
        return false;
    }
    columns_ = columns;
    rows_ = rows;
    cell_ = cellSize;
    heights_ = std::move(heights);
    // The 2 x 2 minimum guarantees samples to dereference. The range must be ready before
    // shapeChanged, because the shape is centred on its middle: heights from 2 to 10 put the
    // origin at 6.
    auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
    minHeight_ = *lo;
    maxHeight_ = *hi;
    shapeChanged();
    return true;
}
