// The interface kit: colours, scale and styles, the textures made in code, the drawing helpers, the menu
// list, the account code in the clipboard and the notification banner.
#include "ui/HUD.h"

#include "audio/Sonidos.h"
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "platform/scene/Time.h"
#include "platform/util/Format.h"
#include "platform/util/Utf8.h"
#include "ui/Iconos.h"

#include <algorithm>
#include <cmath>

// Sections: colours and state, styles, textures, the shared sheet, drawing helpers, menu list, clipboard
// code, banner.

// --- Colours and state ---
const vec4 HUD::Cian{0.45f, 0.85f, 1.0f, 1.0f};
const vec4 HUD::Ambar{1.0f, 0.78f, 0.3f, 1.0f};
const vec4 HUD::Oro{1.0f, 0.77f, 0.2f, 1.0f};
const vec4 HUD::AzulAliado{0.25f, 0.6f, 1.0f, 1.0f};
const vec4 HUD::RojoEnemigo{1.0f, 0.18f, 0.15f, 1.0f};

HUD::Submenu HUD::submenu = HUD::Submenu::Principal;

namespace {

const vec4 kGris{0.5f, 0.5f, 0.5f, 1.0f};
const vec4 kBlanco{1.0f};
const vec4 kSombra{0.01f, 0.05f, 0.14f, 0.75f};

Gui::Style Etiqueta(float tam, float s, bool negrita, vec4 color, bool ajuste = true) {
    Gui::Style st = Gui::defaultLabelStyle();
    st.fontSize = format::roundToInt(tam * s);
    st.bold = negrita;
    st.alignment = Gui::Anchor::MiddleCenter;
    st.color = color;
    st.wordWrap = ajuste;
    return st;
}

Gui::Rect Mover(const Gui::Rect& r, float dx, float dy) {
    return {r.x + dx, r.y + dy, r.width, r.height};
}

} // namespace

void HUD::start() {
    CrearTexturas();
}

// --- Styles ---
void HUD::Estilos() {
    s = static_cast<float>(Gui::screenHeight()) / Referencia;
    // A new pass: the keyboard focus applies only to the screens that ask for it in this pass.
    controlesAntes = controlPase;
    controlPase = 0;
    conTeclado = false;
    if (Gui::isRepaint()) rectsControles.clear();
    titulo = Etiqueta(118, s, true, {0.9f, 0.96f, 1.0f, 1.0f});
    grande = Etiqueta(64, s, true, {0.9f, 0.96f, 1.0f, 1.0f});
    normal = Etiqueta(36, s, true, {0.74f, 0.88f, 1.0f, 1.0f});
    pequeno = Etiqueta(26, s, false, {0.66f, 0.83f, 1.0f, 1.0f});
    botonTexto = Etiqueta(21, s, true, {1.0f, 1.0f, 1.0f, 0.85f}, false);
    campo = Gui::defaultTextFieldStyle();
    campo.fontSize = format::roundToInt(38.0f * s);
    campo.alignment = Gui::Anchor::MiddleCenter;
    campo.color = campo.focusedColor = kBlanco;
}

void HUD::EstilosMenu() {
    if (!menuListo) {
        // Menu texts may overflow their rows: no wrapping and no clipping.
        auto menu = [](Gui::Style st) {
            st.bold = true;
            st.alignment = Gui::Anchor::MiddleCenter;
            st.wordWrap = false;
            st.clip = false;
            return st;
        };
        estiloItem = menu(grande);
        estiloTitulo = menu(titulo);
        estiloSub = menu(normal);
        menuListo = true;
    }
    estiloItem.fontSize = format::roundToInt(54.0f * s);
    estiloTitulo.fontSize = format::roundToInt(150.0f * s);
    estiloSub.fontSize = format::roundToInt(40.0f * s);
}

// --- Textures ---
std::shared_ptr<Texture> HUD::Textura(int n, const std::function<vec4(int x, int y, int n)>& f) {
    n = std::max(1, n);
    std::vector<uint8_t> px(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(math::clamp01(v) * 255.0f)); };
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            vec4 c = f(x, y, n);
            // Row 0 is the bottom of the picture; the texture's rows start at the top.
            size_t at = (static_cast<size_t>(n - 1 - y) * static_cast<size_t>(n) + static_cast<size_t>(x)) * 4;
            px[at + 0] = byte(c.x);
            px[at + 1] = byte(c.y);
            px[at + 2] = byte(c.z);
            px[at + 3] = byte(c.w);
        }
    }
    Texture::Options o;
    o.srgb = false; // interface colours are display values
    o.mipmaps = true;
    o.wrap = TextureWrap::Clamp;
    o.filter = TextureFilter::Bilinear;
    return Texture::fromPixels(n, n, px.data(), o);
}

void HUD::CrearTexturas() {
    auto distancia = [](int x, int y, int n) {
        float c = static_cast<float>(n) / 2.0f;
        return glm::length(vec2(static_cast<float>(x) - c, static_cast<float>(y) - c)) / c; // d / c
    };
    blanco = Textura(4, [](int, int, int) { return vec4(1.0f); });
    disco = Textura(128, [&](int x, int y, int n) {
        return vec4(1.0f, 1.0f, 1.0f, math::clamp01((1.0f - distancia(x, y, n)) * 24.0f));
    });
    aro = Textura(128, [&](int x, int y, int n) {
        return vec4(1.0f, 1.0f, 1.0f, math::clamp01(1.0f - std::abs(distancia(x, y, n) - 0.92f) / 0.06f));
    });
    degradado = Textura(64, [](int, int y, int n) {
        return vec4(0.0f, 0.0f, 0.0f, std::pow(1.0f - static_cast<float>(y) / static_cast<float>(n), 1.6f));
    });
    vineta = Textura(128, [](int x, int y, int n) {
        float fn = static_cast<float>(n);
        float m = std::max(std::abs(2.0f * static_cast<float>(x) / fn - 1.0f),
                           1.1f * std::abs(2.0f * static_cast<float>(y) / fn - 1.0f));
        return vec4(1.0f, 1.0f, 1.0f, math::clamp01(m * m * m * 1.4f));
    });
    mira = Textura(512, [&](int x, int y, int n) {
        float c = static_cast<float>(n) / 2.0f;
        float d = distancia(x, y, n);
        bool enCruz = std::abs(static_cast<float>(x) - c) <= 1.2f || std::abs(static_cast<float>(y) - c) <= 1.2f;
        // The cross-hair keeps a small gap round its centre dot.
        float e = (enCruz && d < 0.94f && (d < 0.012f || d > 0.04f)) ? 0.85f : 0.0f;
        return vec4(0.0f, 0.0f, 0.0f, std::max(e, math::clamp01((d - 0.94f) * 40.0f)));
    });
    const std::pair<std::shared_ptr<Texture>*, const char*> nombres[] = {{&blanco, "blanco"}, {&disco, "disco"},
                                                                         {&aro, "aro"},       {&degradado, "degradado"},
                                                                         {&vineta, "vineta"}, {&mira, "mira"}};
    for (auto& [t, n] : nombres) (*t)->name = n;
}

// --- The shared sheet ---
// The GUI batches consecutive pictures of one texture into one draw, so the kit's pictures and the icons
// are copied into one sheet: boxes, dots, rings and icons then draw together however they interleave. Each
// picture gets a 128-pixel cell with a 16-pixel margin that repeats its edge (mipmaps and filtering never
// reach the neighbours). The opaque-edged pictures sit far from the dots and rings, which are drawn tiny.
// Without a GL context there is nothing to batch and each picture keeps drawing from its own texture.
void HUD::CrearHoja() {
    if (hoja || !App::hasGL() || !blanco || !Iconos::Bala) return;
    constexpr int kCelda = 128, kMargen = 16, kPaso = kCelda + 2 * kMargen, kColumnas = 6, kFilas = 3;
    const std::shared_ptr<Texture>* fuentes[] = {&disco,
                                                 &aro,
                                                 &Iconos::Bala,
                                                 &Iconos::Mira,
                                                 &Iconos::Saltar,
                                                 &Iconos::Agachar,
                                                 &Iconos::Recargar,
                                                 &Iconos::Granada,
                                                 &Iconos::Cuchillo,
                                                 &Iconos::Microfono,
                                                 &Iconos::Auto,
                                                 &Iconos::Correr,
                                                 &Iconos::Marcador,
                                                 &Iconos::Mano,
                                                 nullptr,
                                                 &degradado,
                                                 &vineta,
                                                 &blanco};
    const int W = kColumnas * kPaso, H = kFilas * kPaso;
    std::vector<uint8_t> px(static_cast<size_t>(W) * static_cast<size_t>(H) * 4, 0);
    enHoja.clear();
    for (int i = 0; i < kColumnas * kFilas; i++) {
        if (!fuentes[i] || !*fuentes[i]) continue;
        const Texture& t = **fuentes[i];
        const std::vector<uint8_t>& src = t.pixels();
        int tw = t.width(), th = t.height();
        if (tw <= 0 || th <= 0 || src.size() < static_cast<size_t>(tw) * static_cast<size_t>(th) * 4) continue;
        int x0 = (i % kColumnas) * kPaso, y0 = (i / kColumnas) * kPaso; // top-left of the cell, rows top first
        for (int y = 0; y < kPaso; y++) {
            for (int x = 0; x < kPaso; x++) {
                // Bilinear sample of the source at this cell pixel, clamped: the margin repeats the edge.
                float u = (static_cast<float>(x - kMargen) + 0.5f) / kCelda * static_cast<float>(tw) - 0.5f;
                float v = (static_cast<float>(y - kMargen) + 0.5f) / kCelda * static_cast<float>(th) - 0.5f;
                u = std::clamp(u, 0.0f, static_cast<float>(tw - 1));
                v = std::clamp(v, 0.0f, static_cast<float>(th - 1));
                int ua = static_cast<int>(u), va = static_cast<int>(v);
                int ub = std::min(ua + 1, tw - 1), vb = std::min(va + 1, th - 1);
                float fu = u - static_cast<float>(ua), fv = v - static_cast<float>(va);
                for (int k = 0; k < 4; k++) {
                    auto at = [&](int sx, int sy) {
                        return static_cast<float>(
                            src[(static_cast<size_t>(sy) * static_cast<size_t>(tw) + static_cast<size_t>(sx)) * 4 +
                                static_cast<size_t>(k)]);
                    };
                    float a = at(ua, va) + (at(ub, va) - at(ua, va)) * fu;
                    float b = at(ua, vb) + (at(ub, vb) - at(ua, vb)) * fu;
                    px[(static_cast<size_t>(y0 + y) * static_cast<size_t>(W) + static_cast<size_t>(x0 + x)) * 4 +
                       static_cast<size_t>(k)] = static_cast<uint8_t>(std::lround(a + (b - a) * fv));
                }
            }
        }
        // The picture's part of the sheet in the GUI's uv (v = 0 at the bottom). The white box uses only the
        // middle of its cell, so even the thinnest tick samples pure white.
        float ix = static_cast<float>(x0 + kMargen), iy = static_cast<float>(y0 + kMargen);
        float lado = kCelda;
        if (fuentes[i] == &blanco) {
            ix += kCelda / 2 - 8;
            iy += kCelda / 2 - 8;
            lado = 16.0f;
        }
        Gui::Rect uv(ix / static_cast<float>(W), 1.0f - (iy + lado) / static_cast<float>(H),
                     lado / static_cast<float>(W), lado / static_cast<float>(H));
        enHoja.emplace_back(*fuentes[i], uv);
    }
    Texture::Options o;
    o.srgb = false;
    o.mipmaps = true;
    o.wrap = TextureWrap::Clamp;
    o.filter = TextureFilter::Trilinear;
    hoja = Texture::fromPixels(W, H, px.data(), o);
    hoja->name = "hoja";
}

// --- Drawing helpers ---
// Each helper draws with its own colour as the tint, multiplied by the pass tint (white unless a screen is
// fading something out).
void HUD::Imagen(const Gui::Rect& r, const Texture& t, vec4 c) {
    // Icons painted again (a lost context) are copied again; the sheet keeps the old ones alive until then.
    if (hoja && (enHoja.size() < 3 || enHoja[2].first != Iconos::Bala)) hoja.reset();
    if (!hoja) CrearHoja();
    if (hoja) {
        for (const auto& [fuente, uv] : enHoja) {
            if (fuente.get() == &t) {
                Gui::drawTextureUV(r, *hoja, uv, c);
                return;
            }
        }
    }
    Gui::drawTexture(r, t, c);
}

void HUD::Caja(const Gui::Rect& r, vec4 c) {
    if (!blanco) CrearTexturas();
    Imagen(r, *blanco, c);
}

void HUD::Circulo(vec2 centro, float radio, vec4 c, const Texture* t) {
    if (!disco) CrearTexturas();
    Imagen({centro.x - radio, centro.y - radio, 2.0f * radio, 2.0f * radio}, t ? *t : *disco, c);
}

Gui::Style HUD::Ajustado(const Gui::Rect& r, std::string_view t, const Gui::Style& st) {
    Gui::Style e = st;
    float ancho = Gui::calcSize(t, st).x;
    if (ancho <= r.width || ancho <= 0.0f) return e;
    if (st.wordWrap && Gui::calcHeight(t, st, r.width) <= r.height + 2.0f) return e;
    // One line, as large as fits, but never below 45 % of the style's size.
    int tam = st.effectiveFontSize();
    int minimo = format::roundToInt(static_cast<float>(tam) * 0.45f);
    int cabe = static_cast<int>(std::floor(r.width * static_cast<float>(tam) / ancho));
    e.wordWrap = false;
    e.fontSize = std::max(cabe, minimo);
    // Glyph widths are fitted to whole pixels, so a smaller size is not exactly narrower in proportion:
    // step down until the line really fits, still never below the minimum.
    while (e.fontSize > minimo && Gui::calcSize(t, e).x > r.width) e.fontSize--;
    return e;
}

void HUD::Texto(const Gui::Rect& r, std::string_view t, const Gui::Style& st, std::optional<vec4> sombra) {
    if (t.empty()) return;
    Gui::Style e = Ajustado(r, t, st);
    Gui::Style sombreado = e;
    sombreado.color = sombra.value_or(kSombra);
    float o = std::max(1.0f, 2.0f * s);
    Gui::label(Mover(r, -o, 0.0f), t, sombreado);
    Gui::label(Mover(r, o, 0.0f), t, sombreado);
    Gui::label(Mover(r, 0.0f, -o), t, sombreado);
    Gui::label(Mover(r, 0.0f, 1.5f * o), t, sombreado);
    Gui::label(r, t, e);
}

bool HUD::Boton(const Gui::Rect& r, std::string_view t, bool activo) {
    Caja(r, activo ? vec4(0.05f, 0.12f, 0.2f, 0.78f) : vec4(0.1f, 0.1f, 0.1f, 0.5f));
    Caja({r.x, r.yMax() - 5.0f * s, r.width, 5.0f * s}, activo ? Cian : kGris);
    Texto(r, t, normal);
    // An inactive button takes no input at all, nor the keyboard focus.
    if (!activo) return false;
    return Pulsado(r);
}

bool HUD::BotonDestacado(const Gui::Rect& r, std::string_view t) {
    Caja(r, {0.16f, 0.1f, 0.01f, 0.85f});
    vec4 barra = Oro;
    barra.w = 0.75f + 0.25f * std::sin(2.5f * Time::unscaledNow());
    Caja({r.x, r.yMax() - 5.0f * s, r.width, 5.0f * s}, barra);
    Gui::Style st = normal;
    st.color = Oro;
    Texto(r, t, st);
    return Pulsado(r);
}

// --- Keyboard focus ---
// The pointer and the keyboard reach the same controls: a control takes the next focus index of its
// screen, the keys move the focus over the indexes the screen showed in its previous pass, and Return or
// Space presses the focused control in the same pass a click would.
bool HUD::Pulsado(const Gui::Rect& r) {
    bool enfocado = Enfocado();
    controlPase++;
    if (enfocado) Marco(r);
    if (enfocado) rectFoco = r;
    if (Gui::isRepaint()) rectsControles.push_back(r);
    const Gui::Event& ev = Gui::event();
    if (enfocado && ev.type == Gui::EventType::KeyDown && !ev.repeat &&
        (ev.key == Key::Return || ev.key == Key::Space)) {
        Gui::useEvent();
        return true;
    }
    return Gui::button(r);
}

void HUD::Marco(const Gui::Rect& r) {
    float g = std::max(2.0f, 3.0f * s);
    vec4 c = Cian;
    c.w = 0.75f + 0.25f * std::sin(6.0f * Time::unscaledNow());
    Caja({r.x - g, r.y - g, r.width + 2.0f * g, g}, c);
    Caja({r.x - g, r.yMax(), r.width + 2.0f * g, g}, c);
    Caja({r.x - g, r.y, g, r.height}, c);
    Caja({r.xMax(), r.y, g, r.height}, c);
}

void HUD::Teclado() {
    std::string aqui = NombrePantalla();
    if (aqui != pantallaFoco || pantallaDesde == Time::frameCount()) {
        // A new screen starts without focus; its first Tab or arrow focuses its first control.
        pantallaFoco = aqui;
        foco = -1;
        campoGui = -1;
        controlesVistos = 0;
    } else {
        controlesVistos = controlesAntes;
    }
    conTeclado = true;
    const Gui::Event& ev = Gui::event();
    if (ev.type == Gui::EventType::MouseDown || ev.type == Gui::EventType::MouseMove) foco = -1;
    if (ev.type != Gui::EventType::KeyDown || controlesVistos <= 0) return;
    bool atras = Input::key(Key::LeftShift) || Input::key(Key::RightShift);
    int paso = 0;
    if (ev.key == Key::Tab) paso = atras ? -1 : 1;
    // Arrows belong to a text field while it is being edited.
    if (!Gui::hasKeyboardFocus()) {
        if (ev.key == Key::Down || ev.key == Key::Right) paso = 1;
        if (ev.key == Key::Up || ev.key == Key::Left) paso = -1;
    }
    if (paso == 0) return;
    int desde = foco;
    if (Gui::hasKeyboardFocus()) {
        Gui::clearKeyboardFocus();
        desde = campoGui;
    }
    int n = controlesVistos;
    foco = desde < 0 ? (paso > 0 ? 0 : n - 1) : ((desde + paso) % n + n) % n;
    Gui::useEvent();
}

void HUD::Campo(const Gui::Rect& r, std::string& texto, int maximo) {
    int yo = controlPase++;
    bool enfocado = conTeclado && foco == yo;
    if (Gui::isRepaint()) rectsControles.push_back(r);
    const Gui::Event& ev = Gui::event();
    if (ev.type == Gui::EventType::MouseDown && r.contains(ev.position)) campoGui = yo;
    // With the keyboard focus on the field (and no field being edited by the pointer), typing goes in here.
    if (enfocado && !Gui::hasKeyboardFocus()) {
        std::u32string letras = utf8::decode(texto);
        if (ev.type == Gui::EventType::Text) {
            for (char32_t c : utf8::decode(ev.text)) {
                if (static_cast<int>(letras.size()) >= maximo) break;
                if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD) continue;
                letras.push_back(c);
            }
            texto = utf8::encode(letras);
            Gui::useEvent();
        } else if (ev.type == Gui::EventType::KeyDown && ev.key == Key::Backspace) {
            if (!letras.empty()) letras.pop_back();
            texto = utf8::encode(letras);
            Gui::useEvent();
        }
    }
    if (enfocado) {
        Marco(r);
        rectFoco = r;
    }
    Gui::textField(r, texto, maximo, campo);
    if (enfocado && !Gui::hasKeyboardFocus() && std::fmod(Time::unscaledNow(), 1.0f) < 0.55f) {
        // The caret after the text, as the field draws it while editing.
        float ancho = Gui::calcSize(texto, campo).x;
        float alto = Gui::lineHeight(campo);
        Caja({r.center().x + ancho / 2.0f + 2.0f, r.center().y - alto / 2.0f, std::max(1.0f, 2.0f * s), alto}, kBlanco);
    }
}

bool HUD::Muestra(const Gui::Rect& r, vec4 c) {
    Caja(r, c);
    return Pulsado(r);
}

// --- Menu list ---
int HUD::ListaMenu(float w, float y0, const std::vector<std::string>& items) {
    if (items.empty()) return -1;
    EstilosMenu();
    int n = static_cast<int>(items.size());
    elegido = std::clamp(elegido, 0, n - 1);

    std::vector<Gui::Rect> filas, zonas;
    const Gui::Event& ev = Gui::event();
    // The keyboard walks the same list: arrows and Tab move the highlight round, Return and Space choose it.
    int porTeclado = -1;
    if (ev.type == Gui::EventType::KeyDown && !Gui::hasKeyboardFocus()) {
        bool atras = Input::key(Key::LeftShift) || Input::key(Key::RightShift);
        if (ev.key == Key::Down || (ev.key == Key::Tab && !atras)) {
            elegido = (elegido + 1) % n;
            Gui::useEvent();
        } else if (ev.key == Key::Up || (ev.key == Key::Tab && atras)) {
            elegido = (elegido + n - 1) % n;
            Gui::useEvent();
        } else if ((ev.key == Key::Return || ev.key == Key::Space) && !ev.repeat) {
            porTeclado = elegido;
            Gui::useEvent();
        }
    }
    bool apunta = ev.type == Gui::EventType::MouseDown || ev.type == Gui::EventType::MouseMove;
    for (int i = 0; i < n; i++) {
        Gui::Rect fila(0.0f, y0 + static_cast<float>(i) * 70.0f * s, w, 64.0f * s);
        float ancho = Gui::calcSize(items[static_cast<size_t>(i)], estiloItem).x;
        Gui::Rect zona(w / 2.0f - ancho / 2.0f - 30.0f * s, fila.y, ancho + 60.0f * s, fila.height);
        // Hover and touch both move the highlight.
        if (apunta && zona.contains(ev.position)) elegido = i;
        filas.push_back(fila);
        zonas.push_back(zona);
    }

    Gui::Style brillo = estiloItem;
    brillo.color = vec4(0.35f, 0.75f, 1.0f, 0.22f + 0.1f * std::sin(3.0f * Time::unscaledNow()));
    const std::string& resaltado = items[static_cast<size_t>(elegido)];
    for (int k = 0; k < 8; k++) {
        float a = static_cast<float>(k) * 45.0f * math::kDeg2Rad;
        Gui::label(Mover(filas[static_cast<size_t>(elegido)], 4.0f * s * std::cos(a), 4.0f * s * std::sin(a)),
                   resaltado, brillo);
    }
    Gui::Style texto = estiloItem;
    for (int i = 0; i < n; i++) {
        texto.color = i == elegido ? vec4(0.97f, 0.99f, 1.0f, 1.0f) : vec4(0.24f, 0.5f, 0.86f, 1.0f);
        Gui::label(filas[static_cast<size_t>(i)], items[static_cast<size_t>(i)], texto);
    }

    int activado = -1;
    for (int i = 0; i < n; i++) {
        if ((Gui::button(zonas[static_cast<size_t>(i)]) || i == porTeclado) && activado < 0) {
            elegido = i;
            activado = i;
            // The only control of the interface that makes a sound.
            Sonidos::Sonar(Sonidos::Vacio, 0.35f, 1.6f);
        }
    }
    return activado;
}

// --- Clipboard code ---
std::optional<std::string> HUD::BuscarCodigo(std::string_view texto) {
    // Four code characters (letters and the digits 2-9, so no 0/O or 1/I confusion), an optional dash and
    // four more, standing as a word of their own.
    std::u32string t = utf8::decode(utf8::toUpper(texto));
    auto codigo = [](char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'2' && c <= U'9'); };
    auto palabra = [](char32_t c) { return c == U'_' || utf8::isLetterOrDigit(c); };
    for (size_t i = 0; i + 8 <= t.size(); i++) {
        if (i > 0 && palabra(t[i - 1])) continue;
        auto cuatro = [&](size_t at) {
            if (at + 4 > t.size()) return false;
            for (size_t k = at; k < at + 4; k++)
                if (!codigo(t[k])) return false;
            return true;
        };
        if (!cuatro(i)) continue;
        for (size_t guion : {size_t{1}, size_t{0}}) {
            size_t j = i + 4;
            if (guion) {
                if (j >= t.size() || t[j] != U'-') continue;
                j++;
            }
            if (!cuatro(j)) continue;
            size_t fin = j + 4;
            if (fin < t.size() && palabra(t[fin])) continue;
            return utf8::encode(t.substr(i, 4)) + "-" + utf8::encode(t.substr(j, 4));
        }
    }
    return std::nullopt;
}

std::optional<std::string> HUD::CodigoEnPortapapeles() {
    // The clipboard is read at most once a frame: asking the system for it can take a round trip, and the
    // screens ask in every pass.
    static uint64_t leidoEn = ~uint64_t{0};
    static std::optional<std::string> ultimo;
    if (leidoEn == Time::frameCount()) return ultimo;
    leidoEn = Time::frameCount();
    std::string texto = Gui::clipboard();
    // Only a bounded prefix is searched: a code stands near the start of anything worth pasting.
    constexpr size_t kMaximo = 4096;
    if (texto.size() > kMaximo) texto.resize(kMaximo);
    ultimo = texto.empty() ? std::nullopt : BuscarCodigo(texto);
    return ultimo;
}

// --- Banner ---
void HUD::Notificacion(float w, const FuenteAvisos& siguiente, bool enMenu) {
    float ahora = Time::now();
    if (ahora > notificacionHasta && siguiente) {
        std::string texto;
        bool info = false;
        if (siguiente(texto, info)) {
            notificacion = std::move(texto);
            notificacionInfo = info;
            notificacionHasta = ahora + (info ? 3.5f : 4.5f);
        }
    }
    if (ahora > notificacionHasta || notificacion.empty()) return;

    float alfa = math::clamp01((notificacionHasta - ahora) * 2.0f);
    vec4 verde(0.3f, 1.0f, 0.5f, alfa);
    Gui::Rect caja, texto;
    Gui::Style estilo;
    std::string linea;
    if (!enMenu || notificacionInfo) {
        caja = {w / 2.0f - 310.0f * s, (enMenu ? 130.0f : 140.0f) * s, 620.0f * s, 52.0f * s};
        Caja(caja, {0.02f, 0.08f, 0.12f, 0.6f * alfa});
        vec4 franja = notificacionInfo ? Cian : verde;
        franja.w = alfa;
        Caja({caja.x, caja.y, 6.0f * s, caja.height}, franja);
        estilo = pequeno;
        estilo.alignment = Gui::Anchor::MiddleLeft;
        texto = {caja.x + 20.0f * s, caja.y, caja.width - 26.0f * s, caja.height};
        linea = notificacion;
    } else {
        caja = {w / 2.0f - 410.0f * s, 130.0f * s, 820.0f * s, 84.0f * s};
        Caja(caja, {0.04f, 0.16f, 0.1f, 0.92f * alfa});
        Caja({caja.x, caja.y, 10.0f * s, caja.height}, verde);
        estilo = normal;
        texto = {caja.x + 30.0f * s, caja.y, caja.width - 40.0f * s, caja.height};
        linea = "»  " + notificacion;
    }
    Gui::setColor({1.0f, 1.0f, 1.0f, alfa});
    Texto(texto, linea, estilo);
    Gui::setColor(kBlanco);
}
