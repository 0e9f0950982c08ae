/*
 * Draws contact sheets on the CPU, one of models and one of textures, and saves each as a single
 * picture. For models, the node tree is flattened into world-space triangles, which are projected
 * without perspective, fitted to a grid cell and filled pixel by pixel against a depth buffer. The
 * buffer spans the whole sheet, but each triangle is clipped to its model's cell, so neighbours
 * never compete. Both drawing functions return the result of the final save.
 */
#include "Vista.h"

#include "platform/util/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Triangulo {
    vec3 p[3];
    vec3 n;
    vec2 uv;
};

// Climbs the parent links recursively, multiplying each parent's matrix on the left, until a
// negative Padre marks a root. A cycle in those links would never end.
mat4 matrizDe(const Escena& e, int i) {
    const Nodo& n = e.Nodos[static_cast<size_t>(i)];
    mat4 m = math::trs(n.Posicion, n.Rotacion, n.Escala);
    return n.Padre < 0 ? m : matrizDe(e, n.Padre) * m;
}

std::vector<Triangulo> triangulos(const Escena& e) {
    std::vector<Triangulo> out;
    for (size_t i = 0; i < e.Nodos.size(); ++i) {
        mat4 m = matrizDe(e, static_cast<int>(i));
        // The inverse transpose keeps normals perpendicular to their faces when a node is scaled
        // unevenly.
        mat3 nm = glm::transpose(glm::inverse(mat3(m)));
        for (const Primitiva& p : e.Nodos[i].Primitivas)
            for (size_t k = 0; k + 2 < p.M.Indices.size(); k += 3) {
                Triangulo t;
                for (int j = 0; j < 3; ++j)
                    t.p[j] = vec3(m * vec4(p.M.Posiciones[p.M.Indices[k + static_cast<size_t>(j)]], 1.0f));
                // The normal and UV come from the first corner alone, so each triangle gets one
                // flat shade and one palette colour.
                t.n = glm::normalize(nm * p.M.Normales[p.M.Indices[k]]);
                t.uv = p.M.UVs[p.M.Indices[k]];
                out.push_back(t);
            }
    }
    return out;
}

} // namespace

bool dibujarVista(const std::vector<std::pair<std::string, Escena>>& modelos, const Lienzo& paleta,
                  const std::string& ruta) {
    const int celda = 320;
    const int columnas = 5;
    // Rounds up: 6 models give (6 + 4) / 5 = 2 rows.
    int filas = static_cast<int>((modelos.size() + columnas - 1) / columnas);
    Lienzo l(celda * columnas, celda * std::max(filas, 1), vec4(0.55f, 0.6f, 0.66f, 1.0f));
    std::vector<float> z(static_cast<size_t>(l.Ancho()) * static_cast<size_t>(l.Alto()),
                         std::numeric_limits<float>::max());
    // Looking from front-right and above at the model's front (+z).
    vec3 adelante = glm::normalize(vec3(-0.55f, -0.45f, -1.0f));
    // As the view runs mostly towards -z, this product points mostly towards -x, so a model's +x
    // side lands on the left of the picture.
    vec3 derecha = glm::normalize(glm::cross(vec3(0, 1, 0), adelante));
    vec3 arriba = glm::cross(adelante, derecha);
    vec3 sol = glm::normalize(vec3(0.4f, 1.0f, 0.6f));
    for (size_t m = 0; m < modelos.size(); ++m) {
        std::vector<Triangulo> ts = triangulos(modelos[m].second);
        // Skipping leaves the cell blank; later models keep their places because the cell comes
        // from m.
        if (ts.empty()) continue;
        vec2 mn(1e30f), mx(-1e30f);
        for (auto& t : ts)
            for (vec3 p : t.p) {
                vec2 s(glm::dot(p, derecha), glm::dot(p, arriba));
                mn = glm::min(mn, s);
                mx = glm::max(mx, s);
            }
        // The floor avoids dividing by zero when all points project to one spot. The longer side
        // fills 90% of the cell: 288 pixels, or 144 per unit for a model 2 units across.
        float tam = std::max(std::max(mx.x - mn.x, mx.y - mn.y), 1e-4f);
        float escala = 0.9f * static_cast<float>(celda) / tam;
        vec2 centro = (mn + mx) * 0.5f;
        int ox = static_cast<int>(m % columnas) * celda, oy = static_cast<int>(m / columnas) * celda;
        for (auto& t : ts) {
            vec3 s[3];
            for (int j = 0; j < 3; ++j) {
                vec2 q = (vec2(glm::dot(t.p[j], derecha), glm::dot(t.p[j], arriba)) - centro) * escala;
                // Height is subtracted because rows grow downwards; z holds distance along the
                // view, smaller being nearer.
                s[j] = vec3(static_cast<float>(ox) + celda * 0.5f + q.x, static_cast<float>(oy) + celda * 0.5f - q.y,
                            glm::dot(t.p[j], adelante));
            }
            // Decided by the stored normal, not by the corners' order on screen.
            bool deEspaldas = glm::dot(t.n, adelante) > 0.0f;
            // A back face lying on a front face (a two-sided leaf) loses the tie.
            float sesgo = deEspaldas ? 0.002f * tam : 0.0f;
            // The clamp matters at the edge: u = 1 on a 64-pixel palette gives 64, brought back to
            // 63.
            int px = std::clamp(static_cast<int>(t.uv.x * paleta.Ancho()), 0, paleta.Ancho() - 1);
            int py = std::clamp(static_cast<int>((1.0f - t.uv.y) * paleta.Alto()), 0, paleta.Alto() - 1);
            vec3 base = vec3(paleta.En(px, py));
            float luz = 0.42f + 0.7f * std::max(glm::dot(t.n, sol), 0.0f);
            vec3 c = deEspaldas ? vec3(1, 0, 1) : base * luz;
            int x0 = std::max(ox, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
            int x1 = std::min(ox + celda - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
            int y0 = std::max(oy, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
            int y1 = std::min(oy + celda - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
            // Twice the signed area. Dividing by it makes the weights positive inside the triangle
            // for either winding; slivers near zero are skipped.
            float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
            if (std::abs(area) < 1e-8f) continue;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
                    float w0 = ((s[1].x - fx) * (s[2].y - fy) - (s[2].x - fx) * (s[1].y - fy)) / area;
                    float w1 = ((s[2].x - fx) * (s[0].y - fy) - (s[0].x - fx) * (s[2].y - fy)) / area;
                    float w2 = 1.0f - w0 - w1;
                    if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                    // Without perspective, depth is linear across the triangle, so plain weighting
                    // is exact.
                    float d = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z + sesgo;
                    float& zb = z[static_cast<size_t>(y) * static_cast<size_t>(l.Ancho()) + static_cast<size_t>(x)];
                    if (d >= zb) continue;
                    zb = d;
                    l.En(x, y) = vec4(c, 1.0f);
                }
        }
    }
    return l.Guardar(ruta);
}

// One texture that fails to load ends the call before anything is saved.
bool dibujarTexturas(const std::string& raiz, const std::vector<std::string>& nombres, const std::string& ruta) {
    const int lado = 256;
    const int columnas = 6;
    int filas = static_cast<int>((nombres.size() + columnas - 1) / columnas);
    Lienzo l(lado * columnas, lado * std::max(filas, 1), vec4(0.3f, 0.3f, 0.3f, 1.0f));
    for (size_t i = 0; i < nombres.size(); ++i) {
        image::Pixels px = image::loadFile(raiz + "/" + nombres[i] + ".png");
        if (!px.valid()) return false;
        int ox = static_cast<int>(i % columnas) * lado, oy = static_cast<int>(i / columnas) * lado;
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x) {
                // Nearest sampling, multiplying before dividing: x = 100 in a 1024-wide image
                // reads column 400, and x = 255 still stays inside.
                const uint8_t* p = px.at(x * px.width / lado, y * px.height / lado);
                float cuadro = ((x / 16 + y / 16) % 2) ? 0.75f : 0.55f;
                float a = static_cast<float>(p[3]) / 255.0f;
                vec3 c = vec3(p[0], p[1], p[2]) / 255.0f * a + vec3(cuadro) * (1.0f - a);
                l.En(ox + x, oy + y) = vec4(c, 1.0f);
            }
    }
    return l.Guardar(ruta);
}
