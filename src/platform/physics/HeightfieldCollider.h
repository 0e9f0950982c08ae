// Terrain as a grid of heights. Sample (column i, row j) sits at (i × cell.x, height, j × cell.y) in the
// object's space, so the object's position is the grid's corner at height 0. Each cell is split into two
// triangles along the diagonal from (i + 1, j) to (i, j + 1); triangles face up.
#pragma once

#include "platform/physics/Collider.h"

#include <vector>

class HeightfieldCollider : public Collider {
public:
    HeightfieldCollider();
    // heights[j × columns + i] in metres. False, with a warning and the collider left empty, when the grid is
    // smaller than 2 × 2, the count does not match, a cell size is not positive or a height is not finite.
    bool setHeights(int columns, int rows, std::vector<float> heights, vec2 cellSize);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    vec2 cellSize() const { return cell_; }
    const std::vector<float>& heights() const { return heights_; }
    float minHeight() const { return minHeight_; }
    float maxHeight() const { return maxHeight_; }

private:
    int columns_ = 0;
    int rows_ = 0;
    vec2 cell_{1.0f};
    std::vector<float> heights_; // read in place by the Bullet shape; replaced only through setHeights
    float minHeight_ = 0.0f;
    float maxHeight_ = 0.0f;
};
