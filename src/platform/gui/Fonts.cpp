/*
 * Opens two font faces with FreeType, builds glyph metrics and atlas pages for each pixel size,
 * and splits text into measured lines. fonts::load finds the files once, and fonts::get hands out
 * a SizedFont per weight and size, made on first request. Measuring and layout ask for metrics
 * only; rasterized() also packs the glyph's pixels into a page in memory, and upload() later
 * copies changed pages into textures. All sizes of a face share one FreeType face with a single
 * active size and glyph slot, so each size must activate itself before loading glyphs or reading
 * kerning.
 */
#include "platform/gui/Fonts.h"

#include "platform/app/App.h"
#include "platform/render/Texture.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Time.h"
#include "platform/util/Log.h"
#include "platform/util/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

// Sections: sized fonts, atlas packing, faces and lookup, layout.

namespace gui_internal {

namespace {
// Largest page side in pixels. Sides start at a power of two and double, so they land on this
// value exactly.
constexpr int kMaxPage = 2048;
constexpr int kGlyphGap = 1; // empty pixels round every glyph so bilinear sampling never reaches a neighbour
// FreeType gives these metrics in 1/64 pixel: 864 becomes 13.5.
float from26_6(long v) {
    return static_cast<float>(v) / 64.0f;
}
} // namespace

// --- Sized fonts ---
SizedFont::SizedFont(FT_FaceRec_* face, bool kerning, int pixels) : face_(face), kerning_(kerning), pixels_(pixels) {
    // size_ stays null on either failure below, which is what valid() tests; get() then throws the
    // object away.
    FT_Size size = nullptr;
    if (FT_New_Size(face_, &size) != 0) return;
    // A new size has no scale until it is active and given a pixel height, so both steps come
    // before its metrics are read.
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) != 0) {
        FT_Done_Size(size);
        return;
    }
    size_ = size;
    const FT_Size_Metrics& m = size_->metrics;
    // Rounded up so that whole pixel rows hold the tallest parts: 13.5 gives 14. FreeType's
    // descender is negative below the baseline, hence the sign change, so -3.25 gives 4. The line
    // height is never less than the two together.
    ascender = std::ceil(from26_6(m.ascender));
    descender = std::ceil(-from26_6(m.descender));
    lineHeight = std::max(std::ceil(from26_6(m.height)), ascender + descender);
}

// Ends the size and leaves the face open, since other sizes of the same face still use it.
SizedFont::~SizedFont() {
    if (size_) FT_Done_Size(size_);
}

// Another SizedFont on this face may have made its own size current since the last call. The
// comparison skips the switch when this one is still active.
void SizedFont::activate() {
    if (face_->size != size_) FT_Activate_Size(size_);
}

// Results are cached per character, failures too: a glyph that cannot be loaded keeps advance 0
// and is not tried again. The returned reference survives later insertions, because an
// unordered_map does not move its elements.
const GlyphInfo& SizedFont::glyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    GlyphInfo g;
    if (size_) {
        activate();
        g.index = FT_Get_Char_Index(face_, static_cast<FT_ULong>(c));
        // The same load target as in rasterized(), so the advance belongs to the same hinting as
        // the pixels.
        if (FT_Load_Glyph(face_, g.index, FT_LOAD_TARGET_LIGHT) == 0) g.advance = from26_6(face_->glyph->advance.x);
    }
    return glyphs_.emplace(c, g).first->second;
}

// Adds pixels to the entry that glyph() cached. The cast is sound because the entry lives in the
// non-const glyphs_ map. On any failure the glyph keeps page -1 but still has its advance, so text
// spacing holds.
const GlyphInfo& SizedFont::rasterized(char32_t c) {
    GlyphInfo& g = const_cast<GlyphInfo&>(glyph(c));
    if (g.rasterized || !size_) return g;
    // Set before the work starts, so a glyph that fails or has no pixels, such as a space, is not
    // rendered again on each call.
    g.rasterized = true;
    activate();
    if (FT_Load_Glyph(face_, g.index, FT_LOAD_TARGET_LIGHT) != 0) return g;
    if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_LIGHT) != 0) return g;
    // This refers to the face's shared glyph slot, which the next FT_Load_Glyph overwrites. The
    // pixels must be copied out before any other glyph is loaded; place() makes no FreeType calls.
    const FT_Bitmap& bm = face_->glyph->bitmap;
    g.left = face_->glyph->bitmap_left;
    g.top = face_->glyph->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    if (g.width <= 0 || g.height <= 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
        g.width = g.height = 0;
        return g;
    }
    int page = 0, x = 0, y = 0;
    if (!place(g, g.width, g.height, page, x, y)) {
        g.width = g.height = 0;
        return g;
    }
    AtlasPage& p = *pages_[static_cast<size_t>(page)];
    for (int row = 0; row < g.height; row++) {
        // Rows are stepped by pitch, not width, because FreeType may pad them.
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t* dst =
            &p.rgba[(static_cast<size_t>(y + row) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
        for (int col = 0; col < g.width; col++) {
            // White with coverage in alpha lets the drawing tint choose the text colour.
            dst[col * 4 + 0] = 255;
            dst[col * 4 + 1] = 255;
            dst[col * 4 + 2] = 255;
            dst[col * 4 + 3] = src[col];
        }
    }
    p.dirty = true;
    g.page = page;
    g.px = x;
    g.py = y;
    return g;
}

// Takes glyph indices, not characters. Index 0 on either side gives no kerning, which also lets
// callers pass 0 as the left neighbour of a line's first glyph.
float SizedFont::kerning(unsigned left, unsigned right) {
    if (!kerning_ || !size_ || left == 0 || right == 0) return 0.0f;
    // Left index in the high 32 bits, right in the low ones, so the pairs (5, 7) and (7, 5) get
    // different keys.
    uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    auto it = kerns_.find(key);
    if (it != kerns_.end()) return it->second;
    activate();
    FT_Vector k{0, 0};
    float v = 0.0f;
    if (FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &k) == 0) v = from26_6(k.x);
    kerns_.emplace(key, v);
    return v;
}

void SizedFont::upload() {
    if (!App::hasGL()) return;
    for (auto& pp : pages_) {
        AtlasPage& p = *pp;
        // A page that has grown gets a new texture of the new size; one that merely gained glyphs
        // is updated in place.
        bool resized = p.texture && (p.texture->width() != p.width || p.texture->height() != p.height);
        if (!p.texture || resized) {
            Texture::Options o;
            o.srgb = false; // coverage, not colour
            o.mipmaps = false;
            o.wrap = TextureWrap::Clamp;
            o.filter = TextureFilter::Bilinear;
            p.texture = Texture::fromPixels(p.width, p.height, p.rgba.data(), o);
            p.texture->name = "glyphs";
        } else if (p.dirty) {
            p.texture->update(p.rgba.data());
        }
        p.dirty = false;
    }
}

// The pixels stay in memory, so the next upload() can build the textures again without rasterizing
// anything.
void SizedFont::releaseTextures() {
    for (auto& p : pages_) {
        p->texture.reset();
        p->dirty = true;
    }
}

// --- Atlas packing ---
// Shelf packing: glyphs fill rows left to right; a full page doubles (keeping every glyph where it is) up to
// kMaxPage, then a new page starts.
bool SizedFont::place(GlyphInfo& /*g*/, int w, int h, int& page, int& x, int& y) {
    // Finds room for a w by h glyph and returns the position of its pixels, inside the gap. A
    // 10x12 glyph reserves 12x14, and at cursor (0, 0) its pixels start at (1, 1). False means
    // that it could not fit even on an empty page of the largest size.
    int needW = w + kGlyphGap * 2, needH = h + kGlyphGap * 2;
    if (needW > kMaxPage || needH > kMaxPage) return false;
    if (pages_.empty()) {
        auto p = std::make_unique<AtlasPage>();
        // The first page is sized for about six lines of height: a line height of 30 asks for 180,
        // so 128 doubles to 256.
        int side = 128;
        while (side < kMaxPage && side < static_cast<int>(lineHeight) * 6) side *= 2;
        p->width = p->height = side;
        p->rgba.assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
        // Transparent pixels are white too, so that bilinear sampling at a glyph's edge blends
        // alpha without pulling the colour towards black.
        for (size_t i = 0; i < p->rgba.size(); i += 4) p->rgba[i] = p->rgba[i + 1] = p->rgba[i + 2] = 255;
        pages_.push_back(std::move(p));
    }
    for (;;) {
        // Glyphs go on the newest page; gaps left on earlier ones are not searched again.
        AtlasPage& p = *pages_.back();
        if (p.shelfX + needW > p.width) { // next shelf
            p.shelfY += p.shelfHeight;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfX + needW <= p.width && p.shelfY + needH <= p.height) {
            x = p.shelfX + kGlyphGap;
            y = p.shelfY + kGlyphGap;
            p.shelfX += needW;
            p.shelfHeight = std::max(p.shelfHeight, needH);
            page = static_cast<int>(pages_.size()) - 1;
            return true;
        }
        // After growing, the loop tries again. It ends because each turn enlarges the page until
        // it reaches the limit, and a new page at full size fits any glyph that passed the first
        // test.
        if (p.width < kMaxPage || p.height < kMaxPage) {
            grow(p);
            continue;
        }
        auto np = std::make_unique<AtlasPage>();
        np->width = np->height = kMaxPage;
        np->rgba.assign(static_cast<size_t>(kMaxPage) * kMaxPage * 4, 0);
        for (size_t i = 0; i < np->rgba.size(); i += 4) np->rgba[i] = np->rgba[i + 1] = np->rgba[i + 2] = 255;
        pages_.push_back(std::move(np));
    }
}

void SizedFont::grow(AtlasPage& p) {
    // Taller first (the shelves go on below), then wider.
    int nw = p.width, nh = p.height;
    // Height doubles when it does not exceed the width, so a page goes 128x128, 128x256, 256x256,
    // 256x512 and so on.
    if (nh <= nw && nh < kMaxPage)
        nh *= 2;
    else
        nw = std::min(kMaxPage, nw * 2);
    std::vector<uint8_t> next(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4, 0);
    for (size_t i = 0; i < next.size(); i += 4) next[i] = next[i + 1] = next[i + 2] = 255;
    // Copied row by row because a wider page changes where each row begins in the buffer. Every
    // glyph keeps its x and y.
    for (int row = 0; row < p.height; row++)
        std::memcpy(&next[static_cast<size_t>(row) * static_cast<size_t>(nw) * 4],
                    &p.rgba[static_cast<size_t>(row) * static_cast<size_t>(p.width) * 4],
                    static_cast<size_t>(p.width) * 4);
    // A wider page continues the current shelf to the right; the shelf cursor stays valid.
    p.rgba = std::move(next);
    p.width = nw;
    p.height = nh;
    p.dirty = true;
}

// --- Faces and lookup ---
namespace {

// One opened font file with the sizes made from it, keyed by pixel height.
struct Face {
    FT_Face face = nullptr;
    bool kerning = false;
    std::map<int, std::unique_ptr<SizedFont>> sizes;
};

struct Library {
    FT_Library lib = nullptr;
    Face faces[2]; // regular, bold
    // Tells "not attempted yet" from "attempted and failed", since ok is false in both cases.
    bool tried = false;
    bool ok = false;
};

Library& lib() {
    static Library l;
    return l;
}

// The order matches Library::faces: regular first, then bold.
const char* const kFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

std::string findFile(const char* file, const std::vector<std::string>& dirs) {
    namespace fs = std::filesystem;
    // The overloads taking an error code do not throw for a missing or unreadable folder; the
    // search just moves on.
    std::error_code ec;
    for (const std::string& d : dirs) {
        fs::path p = fs::path(d) / file;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    // Distributions place the files in different subfolders: look one to three levels down the font roots.
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        if (!fs::is_directory(root, ec)) continue;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (it.depth() > 3) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->path().filename() == file && it->is_regular_file(ec)) return it->path().string();
        }
    }
    return {};
}

} // namespace

namespace fonts {

// Order is priority, as findFile returns the first match: the environment override, the resource
// roots, system folders, then the user's own. Variables that are unset or empty add nothing.
std::vector<std::string> searchDirectories() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("TARVOK_FONTS"); env && *env) dirs.emplace_back(env);
    for (const std::string& r : resources::roots()) dirs.push_back(r + "/fonts");
    for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                          "/usr/share/fonts/truetype", "/usr/local/share/fonts", "/system/fonts"})
        dirs.emplace_back(d);
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) dirs.push_back(std::string(x) + "/fonts");
    if (const char* h = std::getenv("HOME"); h && *h) {
        dirs.push_back(std::string(h) + "/.local/share/fonts");
        dirs.push_back(std::string(h) + "/.fonts");
    }
    return dirs;
}

bool load() {
    Library& l = lib();
    if (l.tried) return l.ok;
    // Set before anything can fail, so a failed load is remembered. Later calls return false at
    // once, without searching the disk or logging again.
    l.tried = true;
    if (FT_Init_FreeType(&l.lib) != 0) {
        logging::error("Gui", "FreeType could not start: no text will be drawn");
        return false;
    }
    std::vector<std::string> dirs = searchDirectories();
    for (int i = 0; i < 2; i++) {
        std::string path = findFile(kFiles[i], dirs);
        if (path.empty()) {
            std::string where;
            for (const std::string& d : dirs) where += (where.empty() ? "" : ", ") + d;
            logging::error("Gui", std::string("font ") + kFiles[i] + " not found (searched " + where +
                                      " and /usr/share/fonts); install the package fonts-dejavu-core or set "
                                      "TARVOK_FONTS to a folder holding it: no text will be drawn");
            return false;
        }
        if (FT_New_Face(l.lib, path.c_str(), 0, &l.faces[i].face) != 0) {
            logging::error("Gui", "font " + path + " could not be read: no text will be drawn");
            return false;
        }
        // glyph() looks characters up by Unicode code point, so that character map has to be the
        // selected one.
        FT_Select_Charmap(l.faces[i].face, FT_ENCODING_UNICODE);
        l.faces[i].kerning = FT_HAS_KERNING(l.faces[i].face);
    }
    // Reached when both faces are open; one missing file leaves the whole module without fonts.
    l.ok = true;
    return true;
}

// Reports the outcome without starting a load, so it is false until load() has succeeded.
bool available() {
    return lib().ok;
}

// The returned pointer is owned by the face's map and may be deleted by a later collect(). Ask
// again each frame instead of keeping it; asking also refreshes the frame stamp that protects it.
SizedFont* get(bool bold, int pixels) {
    Library& l = lib();
    if (!l.tried) load();
    if (!l.ok) return nullptr;
    pixels = std::clamp(pixels, 1, 512);
    Face& f = l.faces[bold ? 1 : 0];
    auto it = f.sizes.find(pixels);
    if (it == f.sizes.end()) {
        auto sf = std::make_unique<SizedFont>(f.face, f.kerning, pixels);
        if (!sf->valid()) return nullptr;
        it = f.sizes.emplace(pixels, std::move(sf)).first;
    }
    it->second->lastUsedFrame = Time::frameCount();
    return it->second.get();
}

void collect(uint64_t frame) {
    // Sizes come and go with the screen size and with text shrunk to fit; keep the recent ones.
    constexpr size_t kKeep = 24;
    constexpr uint64_t kIdleFrames = 600;
    Library& l = lib();
    for (Face& f : l.faces) {
        // The limit applies to each face separately. With 24 sizes or fewer nothing is dropped,
        // however old.
        if (f.sizes.size() <= kKeep) continue;
        // A size last used in frame 100 survives frame 700 and goes in frame 701. Sizes in recent
        // use stay even if more than 24 remain.
        std::erase_if(f.sizes, [&](auto& kv) { return kv.second->lastUsedFrame + kIdleFrames < frame; });
    }
}

void uploadAll() {
    for (Face& f : lib().faces)
        for (auto& kv : f.sizes) kv.second->upload();
}

void releaseTextures() {
    for (Face& f : lib().faces)
        for (auto& kv : f.sizes) kv.second->releaseTextures();
}

} // namespace fonts

// --- Layout ---
float measure(SizedFont& f, std::string_view text, size_t begin, size_t end) {
    // begin and end are byte offsets on character boundaries; utf8::next moves i past each
    // character. Carriage returns take no width and do not break a kerning pair, and a tab counts
    // as one space.
    float w = 0.0f;
    unsigned prev = 0;
    size_t i = begin;
    while (i < end) {
        char32_t c = utf8::next(text, i);
        if (c == '\r') continue;
        if (c == '\t') c = ' ';
        const GlyphInfo& g = f.glyph(c);
        w += f.kerning(prev, g.index) + g.advance;
        prev = g.index;
    }
    return w;
}

// An empty text gives one empty line, and "a\n" gives two, the second empty, since start may equal
// the text's size. Line ranges are byte offsets into the original text.
std::vector<Line> layoutLines(SizedFont& f, std::string_view text, bool wrap, float maxWidth) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        size_t paraEnd = nl == std::string_view::npos ? text.size() : nl;
        if (!wrap) {
            lines.push_back({start, paraEnd, measure(f, text, start, paraEnd)});
        } else {
            size_t lineStart = start;
            bool firstLine = true;
            while (true) {
                // Wrapped lines do not begin with the spaces at which they were broken.
                if (!firstLine)
                    while (lineStart < paraEnd && text[lineStart] == ' ') lineStart++;
                firstLine = false;
                float x = 0.0f;
                unsigned prev = 0;
                size_t i = lineStart;
                size_t lastSpace = std::string_view::npos; // byte index of the last space seen on this line
                float widthAtSpace = 0.0f;
                size_t breakAt = paraEnd;
                float lineWidth = 0.0f;
                bool broke = false;
                while (i < paraEnd) {
                    size_t at = i;
                    char32_t c = utf8::next(text, i);
                    if (c == '\r') continue;
                    if (c == '\t') c = ' ';
                    const GlyphInfo& g = f.glyph(c);
                    float nx = x + f.kerning(prev, g.index) + g.advance;
                    if (c == ' ') {
                        // Width is saved at the first space of a run. With 10-pixel characters, no
                        // kerning and a limit of 45, "ab  cd" overflows at c: the line is bytes 0
                        // to 2 with width 20, and the next one starts at byte 4.
                        if (lastSpace == std::string_view::npos || at != lastSpace + 1) widthAtSpace = x;
                        lastSpace = at;
                    } else if (nx > maxWidth && at > lineStart) {
                        if (lastSpace != std::string_view::npos && lastSpace > lineStart) {
                            // Back to the start of the run of spaces before this word.
                            size_t runStart = lastSpace;
                            while (runStart > lineStart && text[runStart - 1] == ' ') runStart--;
                            breakAt = runStart;
                            lineWidth = widthAtSpace;
                        } else {
                            // No usable space, so the word breaks before the character that
                            // overflowed: "abcdef" under the same limit gives "abcd" with width
                            // 40, then "ef". The first character of a line is accepted even if it
                            // is too wide by itself.
                            breakAt = at;
                            lineWidth = x;
                        }
                        broke = true;
                        break;
                    }
                    x = nx;
                    prev = g.index;
                }
                if (!broke) {
                    // The paragraph's last line keeps its trailing spaces and counts them in the
                    // width, unlike a line broken at a space.
                    lines.push_back({lineStart, paraEnd, measure(f, text, lineStart, paraEnd)});
                    break;
                }
                if (breakAt <= lineStart) breakAt = lineStart + 1; // never an empty line that makes no progress
                lines.push_back({lineStart, breakAt, lineWidth});
                lineStart = breakAt;
                if (lineStart >= paraEnd) break;
            }
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

} // namespace gui_internal
