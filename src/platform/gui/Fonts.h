// Font faces, glyph atlases per (face, pixel size) and line layout for the GUI. Internal to platform/gui:
// FreeType is only included by Fonts.cpp. Faces are DejaVu Sans and DejaVu Sans Bold, found at run time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Texture;
struct FT_FaceRec_;
struct FT_SizeRec_;

namespace gui_internal {

struct GlyphInfo {
    unsigned index = 0;    // glyph index in the face; 0 is the face's "missing glyph" box
    float advance = 0.0f;  // pixels to the next pen position
    int left = 0, top = 0; // bitmap corner relative to the pen on the baseline (top is up)
    int width = 0, height = 0;
    int page = -1;      // atlas page, -1 while not rasterized or when the glyph has no pixels
    int px = 0, py = 0; // top-left corner in the page, pixels
    bool rasterized = false;
};

// One atlas page: white RGB with coverage in alpha, top row first. Pages only grow; a glyph keeps its pixel
// position, so texture coordinates are computed from the page size when drawing.
struct AtlasPage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    int shelfX = 0, shelfY = 0, shelfHeight = 0; // packing cursor
    bool dirty = false;                          // pixels changed since the last upload
    std::shared_ptr<Texture> texture;            // null until uploaded (never without GL)
};

class SizedFont {
public:
    SizedFont(FT_FaceRec_* face, bool kerning, int pixels);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    bool valid() const { return size_ != nullptr; }
    int pixels() const { return pixels_; }
    float ascender = 0.0f;   // pixels above the baseline
    float descender = 0.0f;  // pixels below the baseline (positive)
    float lineHeight = 0.0f; // baseline to baseline

    // Metrics of the glyph for c (loaded on first use).
    const GlyphInfo& glyph(char32_t c);
    // The same, with its pixels in an atlas page.
    const GlyphInfo& rasterized(char32_t c);
    float kerning(unsigned left, unsigned right);
    AtlasPage* page(int i) { return pages_[static_cast<size_t>(i)].get(); }
    size_t pageCount() const { return pages_.size(); }
    // Uploads every dirty page into its texture (GL thread).
    void upload();
    void releaseTextures();
    uint64_t lastUsedFrame = 0;

private:
    void activate();
    bool place(GlyphInfo& g, int w, int h, int& page, int& x, int& y);
    void grow(AtlasPage& p);

    FT_FaceRec_* face_ = nullptr;
    FT_SizeRec_* size_ = nullptr;
    bool kerning_ = false;
    int pixels_ = 0;
    std::unordered_map<char32_t, GlyphInfo> glyphs_;
    std::unordered_map<uint64_t, float> kerns_;
    std::vector<std::unique_ptr<AtlasPage>> pages_;
};

struct Line {
    size_t begin = 0, end = 0; // byte range of the line's text
    float width = 0.0f;
};

namespace fonts {

// Finds and opens both faces; repeated calls after a success do nothing. False with a logged error.
bool load();
bool available();
// The face at a pixel size (clamped to 1-512), or null when no fonts are available.
SizedFont* get(bool bold, int pixels);
// Drops atlases not used for a while; called once per frame.
void collect(uint64_t frame);
void uploadAll();
void releaseTextures();
// The directories searched for font files, in order (for the error message and tests).
std::vector<std::string> searchDirectories();

} // namespace fonts

// Lines of text: split at '\n', and when wrapping at spaces (a word wider than the width is broken between
// characters). Widths include kerning.
std::vector<Line> layoutLines(SizedFont& f, std::string_view text, bool wrap, float maxWidth);
float measure(SizedFont& f, std::string_view text, size_t begin, size_t end);

} // namespace gui_internal
