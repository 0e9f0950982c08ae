// PNG reading and writing (stb_image, stb_image_write), RGBA8 rows from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4, first row at the top
    bool valid() const { return width > 0 && height > 0; }
    uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]; }
    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

bool writePng(const std::string& path, const Pixels& p);
// Empty (invalid) pixels when the file is missing or not an image; never throws.
Pixels loadFile(const std::string& path);
Pixels loadMemory(const uint8_t* data, size_t size);

} // namespace image
