// Builds small binary glTF files in memory for the loader tests: a JSON document plus one binary chunk.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Keeps a glTF JSON document and its binary chunk side by side and serialises them into one GLB.
// accessor() appends raw values to the chunk and records where they lie in the document;
// triangle() calls it four times and ties the results into a mesh, a node and a scene. Both
// members stay open, so a test can edit or spoil them after triangle(). bytes() comes last, since
// it packs whatever they hold at that moment.
struct GlbFixture {
    nlohmann::json doc = {{"asset", {{"version", "2.0"}}}};
    std::vector<uint8_t> bin;

    // Appends raw data as a buffer view and an accessor; returns the accessor index.
    template <class T>
    int accessor(const std::vector<T>& data, int componentType, const char* type, size_t count,
                 bool withMinMax = false) {
        while (bin.size() % 4) bin.push_back(0);
        // Taken after the padding, so the view starts on a multiple of four. The triangle's
        // indices fill bytes 96 to 101; a further accessor starts at 104.
        size_t offset = bin.size();
        bin.resize(offset + data.size() * sizeof(T));
        std::memcpy(bin.data() + offset, data.data(), data.size() * sizeof(T));
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", data.size() * sizeof(T)}});
        nlohmann::json a = {{"bufferView", doc["bufferViews"].size() - 1},
                            {"componentType", componentType},
                            {"type", type},
                            {"count", count}};
        // The loop reads three values per element, so this is only for VEC3 data holding at least
        // count * 3 values.
        if (withMinMax) {
            // POSITION accessors must state their bounds.
            std::vector<float> mn(3, 1e30f), mx(3, -1e30f);
            for (size_t i = 0; i < count; ++i)
                for (size_t c = 0; c < 3; ++c) {
                    mn[c] = std::min(mn[c], static_cast<float>(data[i * 3 + c]));
                    mx[c] = std::max(mx[c], static_cast<float>(data[i * 3 + c]));
                }
            a["min"] = mn;
            a["max"] = mx;
        }
        doc["accessors"].push_back(a);
        return static_cast<int>(doc["accessors"].size() - 1);
    }

    std::vector<uint8_t> bytes() {
        // Working on a copy keeps the buffer length out of doc, so accessors added after one call
        // are counted by the next.
        nlohmann::json d = doc;
        // A test that sets its own buffers entry keeps it.
        if (!bin.empty() && !d.contains("buffers"))
            d["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
        std::string js = d.dump();
        while (js.size() % 4) js.push_back(' ');
        std::vector<uint8_t> b = bin;
        while (b.size() % 4) b.push_back(0);
        std::vector<uint8_t> out;
        auto u32 = [&](uint32_t v) {
            // Lowest byte first, as GLB requires: 0x46546C67 goes out as 67 6C 54 46.
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        u32(0x46546C67); // "glTF"
        u32(2);
        // The 12-byte file header, then 8 bytes of chunk header before each padded body. 400 bytes
        // of JSON and 104 of data give 12 + 8 + 400 + 8 + 104 = 532.
        u32(static_cast<uint32_t>(12 + 8 + js.size() + (b.empty() ? 0 : 8 + b.size())));
        u32(static_cast<uint32_t>(js.size()));
        u32(0x4E4F534A); // "JSON"
        out.insert(out.end(), js.begin(), js.end());
        if (!b.empty()) {
            u32(static_cast<uint32_t>(b.size()));
            u32(0x004E4942); // "BIN"
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }

    // One triangle (glTF frame, counter-clockwise seen from +z) with normals and texture coordinates, on a
    // node with the given TRS; returns the node index.
    int triangle(const char* name = "tri") {
        int pos = accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, 5126, "VEC3", 3, true);
        int nor = accessor<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, 5126, "VEC3", 3);
        int uv = accessor<float>({0, 0, 1, 0, 0, 1}, 5126, "VEC2", 3);
        int ind = accessor<uint16_t>({0, 1, 2}, 5123, "SCALAR", 3);
        doc["meshes"].push_back(
            {{"name", name},
             {"primitives",
              nlohmann::json::array(
                  {{{"attributes", {{"POSITION", pos}, {"NORMAL", nor}, {"TEXCOORD_0", uv}}}, {"indices", ind}}})}});
        doc["nodes"].push_back({{"name", name}, {"mesh", doc["meshes"].size() - 1}});
        int node = static_cast<int>(doc["nodes"].size() - 1);
        // Replaced rather than appended to: after a second call the scene holds only the newest
        // node.
        doc["scenes"] = nlohmann::json::array({{{"nodes", nlohmann::json::array({node})}}});
        doc["scene"] = 0;
        return node;
    }
};
