// The only file of the generator that includes tinygltf (a heavy header). Converts the game's frame to
// glTF's: x is mirrored (glTF is right-handed with +x to the model's left), triangle winding is reversed to
// match, and texture v runs from the top.
#include "Malla.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <cstring>

namespace {

// Gathers one binary buffer (datos) and the model that describes it. vista stores raw bytes,
// accesor gives those bytes a type and a count, and primitiva chains the two for a mesh; the
// indices they return are what the glTF parts use to refer to each other. datos stays outside
// modelo until escribirGlb moves it in at the end, so all data has to be added before that.
struct Escritor {
    tinygltf::Model modelo;
    std::vector<unsigned char> datos;

    // Appends v and returns the index of its view. Zero padding first brings the start to a
    // multiple of 4, as glTF wants for float and 32-bit data: with 6 bytes stored, two zeros are
    // added and the view begins at 8. A destino of 0 is for data that is neither vertices nor
    // indices, such as animation keys and bind matrices.
    template <class T> int vista(const std::vector<T>& v, int destino) {
        while (datos.size() % 4) datos.push_back(0);
        size_t inicio = datos.size();
        datos.resize(inicio + v.size() * sizeof(T));
        std::memcpy(datos.data() + inicio, v.data(), v.size() * sizeof(T));
        tinygltf::BufferView bv;
        bv.buffer = 0;
        bv.byteOffset = inicio;
        bv.byteLength = v.size() * sizeof(T);
        bv.target = destino;
        modelo.bufferViews.push_back(bv);
        return static_cast<int>(modelo.bufferViews.size() - 1);
    }

    // The accessor's own offset stays 0 because each view holds the data of exactly one accessor.
    // minimo and maximo may stay empty except where glTF demands them: for vertex positions and
    // for animation key times.
    int accesor(int vistaIndice, int componente, int tipo, size_t cuenta, std::vector<double> minimo = {},
                std::vector<double> maximo = {}) {
        tinygltf::Accessor a;
        a.bufferView = vistaIndice;
        a.componentType = componente;
        a.type = tipo;
        a.count = cuenta;
        a.minValues = std::move(minimo);
        a.maxValues = std::move(maximo);
        modelo.accessors.push_back(a);
        return static_cast<int>(modelo.accessors.size() - 1);
    }

    // Converts one mesh and appends its arrays to the shared buffer. Expects at least one vertex,
    // since the bounds start inverted (1e30 and -1e30) and only positions correct them.
    tinygltf::Primitive primitiva(const Malla& m, int material) {
        std::vector<float> pos, nor, tan, uv;
        vec3 mn(1e30f), mx(-1e30f);
        for (vec3 p : m.Posiciones) {
            // Bounds are taken after the mirror because they must describe the written values: x
            // from 1 to 3 becomes -3 to -1.
            vec3 g(-p.x, p.y, p.z);
            mn = glm::min(mn, g);
            mx = glm::max(mx, g);
            pos.insert(pos.end(), {g.x, g.y, g.z});
        }
        for (vec3 n : m.Normales) nor.insert(nor.end(), {-n.x, n.y, n.z});
        // Mirroring both vectors turns cross(normal, tangent) into minus its mirror image, so w
        // changes sign too and the bitangent stays a true reflection.
        for (vec4 t : m.Tangentes) tan.insert(tan.end(), {-t.x, t.y, t.z, -t.w});
        for (vec2 u : m.UVs) uv.insert(uv.end(), {u.x, 1.0f - u.y});
        std::vector<uint32_t> ind;
        // A mirrored triangle faces the other way, so (0, 1, 2) is written as (0, 2, 1). An
        // incomplete triple at the end is dropped.
        for (size_t i = 0; i + 2 < m.Indices.size(); i += 3)
            ind.insert(ind.end(), {m.Indices[i], m.Indices[i + 2], m.Indices[i + 1]});

        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.material = material;
        size_t n = m.Posiciones.size();
        p.attributes["POSITION"] = accesor(vista(pos, TINYGLTF_TARGET_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                           TINYGLTF_TYPE_VEC3, n, {mn.x, mn.y, mn.z}, {mx.x, mx.y, mx.z});
        // glTF needs every attribute of a primitive to have the same count. An array that does not
        // match the positions, as after merging a mesh without normals with one that has them, is
        // left out whole.
        if (m.Normales.size() == n)
            p.attributes["NORMAL"] =
                accesor(vista(nor, TINYGLTF_TARGET_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
        if (m.Tangentes.size() == n)
            p.attributes["TANGENT"] =
                accesor(vista(tan, TINYGLTF_TARGET_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
        if (m.UVs.size() == n)
            p.attributes["TEXCOORD_0"] =
                accesor(vista(uv, TINYGLTF_TARGET_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
        // Bones and weights are written together or not at all. Bone numbers are positions in the
        // skin's bone list, not node indices, and must fit in 16 bits.
        if (m.Huesos.size() == n && m.Pesos.size() == n) {
            std::vector<uint16_t> j;
            std::vector<float> w;
            for (size_t i = 0; i < n; ++i) {
                for (int k = 0; k < 4; ++k) j.push_back(static_cast<uint16_t>(m.Huesos[i][k]));
                w.insert(w.end(), {m.Pesos[i].x, m.Pesos[i].y, m.Pesos[i].z, m.Pesos[i].w});
            }
            p.attributes["JOINTS_0"] = accesor(vista(j, TINYGLTF_TARGET_ARRAY_BUFFER),
                                               TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, n);
            p.attributes["WEIGHTS_0"] =
                accesor(vista(w, TINYGLTF_TARGET_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
        }
        p.indices = accesor(vista(ind, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                            TINYGLTF_TYPE_SCALAR, ind.size());
        return p;
    }
};

// The game's frame to glTF's for a whole matrix: mirror x on both sides.
mat4 espejo(const mat4& m) {
    // s is its own inverse, so this is a change of basis: a translation of (3, 0, 0) becomes (-3,
    // 0, 0), while a plain scale comes out unchanged.
    mat4 s(1.0f);
    s[0][0] = -1.0f;
    return s * m * s;
}

// Climbs from the node to its root, putting each parent's transform on the left, which gives root
// * ... * node in the game's frame. The parent links must not form a loop, or the climb never
// ends.
mat4 mundo(const Escena& e, int nodo) {
    mat4 m(1.0f);
    for (int n = nodo; n >= 0; n = e.Nodos[static_cast<size_t>(n)].Padre) {
        const Nodo& d = e.Nodos[static_cast<size_t>(n)];
        m = math::trs(d.Posicion, d.Rotacion, d.Escala) * m;
    }
    return m;
}

} // namespace

// Materials, nodes, skins and animations are written one for one and in order, so the indices held
// in Primitiva, Padre, Piel and Canal stay valid in the file unchanged. Only meshes get new
// numbers. error is set only when the result is false.
bool escribirGlb(const Escena& escena, const std::string& ruta, std::string& error) {
    Escritor e;
    tinygltf::Model& m = e.modelo;
    m.asset.version = "2.0";
    m.asset.generator = "tarvok-arte";
    for (const MaterialGlb& mat : escena.Materiales) {
        tinygltf::Material g;
        g.name = mat.Nombre;
        g.pbrMetallicRoughness.baseColorFactor = {mat.Color.x, mat.Color.y, mat.Color.z, mat.Color.w};
        g.pbrMetallicRoughness.metallicFactor = mat.Metal;
        g.pbrMetallicRoughness.roughnessFactor = mat.Rugosidad;
        m.materials.push_back(g);
    }
    tinygltf::Scene sc;
    for (size_t i = 0; i < escena.Nodos.size(); ++i) {
        const Nodo& n = escena.Nodos[i];
        tinygltf::Node g;
        g.name = n.Nombre;
        // Values equal to glTF's defaults are left out, and readers then assume the identity.
        if (n.Posicion != vec3(0.0f)) g.translation = {-n.Posicion.x, n.Posicion.y, n.Posicion.z};
        // Under a mirror in x a rotation keeps the x part of its axis and reverses y and z: a
        // quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). glTF stores w
        // last, while the quat constructor takes it first.
        if (n.Rotacion != quat(1.0f, 0.0f, 0.0f, 0.0f))
            g.rotation = {n.Rotacion.x, -n.Rotacion.y, -n.Rotacion.z, n.Rotacion.w};
        if (n.Escala != vec3(1.0f)) g.scale = {n.Escala.x, n.Escala.y, n.Escala.z};
        // glTF forbids a mesh without primitives, so a node whose primitives are all empty becomes
        // a plain transform, without mesh or skin.
        bool alguna = false;
        tinygltf::Mesh malla;
        malla.name = n.Nombre;
        for (const Primitiva& p : n.Primitivas) {
            if (p.M.Vacia()) continue;
            malla.primitives.push_back(e.primitiva(p.M, p.Material));
            alguna = true;
        }
        if (alguna) {
            m.meshes.push_back(malla);
            g.mesh = static_cast<int>(m.meshes.size() - 1);
            if (n.Piel >= 0) g.skin = n.Piel;
        }
        // The scene stores only parent links and glTF wants child lists, so every node is scanned
        // for those that name i as parent.
        for (size_t j = 0; j < escena.Nodos.size(); ++j)
            if (escena.Nodos[j].Padre == static_cast<int>(i)) g.children.push_back(static_cast<int>(j));
        m.nodes.push_back(g);
        if (n.Padre < 0) sc.nodes.push_back(static_cast<int>(i));
    }
    m.scenes.push_back(sc);
    for (const Piel& piel : escena.Pieles) {
        tinygltf::Skin k;
        std::vector<float> inversas;
        for (int h : piel.Huesos) {
            k.joints.push_back(h);
            // Mirroring the inverse equals inverting the mirrored matrix, so this matches the
            // nodes as written above. The nodes must hold the rest pose here, with no zero scale,
            // or the inverse does not exist.
            mat4 inv = espejo(glm::inverse(mundo(escena, h)));
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) inversas.push_back(inv[c][r]);
        }
        k.inverseBindMatrices =
            e.accesor(e.vista(inversas, 0), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, piel.Huesos.size());
        // glTF expects this node to be a common root of the joints, so the list should start with
        // the bone above all the others.
        if (!piel.Huesos.empty()) k.skeleton = piel.Huesos[0];
        m.skins.push_back(k);
    }
    for (const Animacion& a : escena.Animaciones) {
        tinygltf::Animation g;
        g.name = a.Nombre;
        for (const Canal& c : a.Canales) {
            // A sampler needs one value per key time, so a channel without keys or with unequal
            // counts is skipped.
            if (c.Tiempos.empty() || c.Valores.size() != c.Tiempos.size()) continue;
            bool rot = c.Propiedad == Canal::Que::Rotacion;
            std::vector<float> valores;
            for (vec4 v : c.Valores) {
                if (rot)
                    valores.insert(valores.end(), {v.x, -v.y, -v.z, v.w});
                else if (c.Propiedad == Canal::Que::Posicion)
                    valores.insert(valores.end(), {-v.x, v.y, v.z});
                else
                    valores.insert(valores.end(), {v.x, v.y, v.z});
            }
            tinygltf::AnimationSampler s;
            // The first and last times serve as minimum and maximum, which holds only if the keys
            // are in ascending order.
            s.input = e.accesor(e.vista(c.Tiempos, 0), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR,
                                c.Tiempos.size(), {c.Tiempos.front()}, {c.Tiempos.back()});
            s.output = e.accesor(e.vista(valores, 0), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                 rot ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, c.Valores.size());
            s.interpolation = c.Escalon ? "STEP" : "LINEAR";
            g.samplers.push_back(s);
            tinygltf::AnimationChannel ch;
            ch.sampler = static_cast<int>(g.samplers.size() - 1);
            ch.target_node = c.Nodo;
            ch.target_path = rot ? "rotation" : c.Propiedad == Canal::Que::Posicion ? "translation" : "scale";
            g.channels.push_back(ch);
        }
        m.animations.push_back(g);
    }
    m.defaultScene = 0;
    // Every view refers to buffer 0, so this has to be the first and only buffer.
    tinygltf::Buffer b;
    b.data = std::move(e.datos);
    m.buffers.push_back(std::move(b));

    tinygltf::TinyGLTF escritor;
    // The flags are: images not embedded, buffers embedded, no pretty printing, binary output.
    if (!escritor.WriteGltfSceneToFile(&m, ruta, false, true, false, true)) {
        error = "tinygltf could not write " + ruta;
        return false;
    }
    return true;
}
