// The whole interface, drawn by one component in the immediate-mode pass: the kit every screen shares (the
// scale to the screen, text styles and colours, textures made in code, boxes, texts with their shadow,
// buttons, menu lists), the notification banner and the dispatch of the pass by game state. Nothing is kept
// between passes but the fields below; every screen is re-emitted from the game state each pass.
#pragma once

#include "platform/gui/Gui.h"
#include "platform/gui/GuiComponent.h"
#include "player/Controles.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Camera;
class Jugador;
class Juego;
class Texture;
struct VehiculoEstado;

class HUD : public GuiComponent {
public:
    enum class Submenu {
        Principal = 0,
        Multijugador = 1,
        Operador = 2,
        Ajustes = 3,
        Creditos = 4,
        Campana = 5,
        ControlRango = 7
    };

    // --- Colours ---
    static const vec4 Cian;        // accent: active buttons, informative banners, radar, shield
    static const vec4 Ambar;       // the player's own marks and rows, warnings, friends in a match
    static const vec4 Oro;         // the gold button and gold panels
    static const vec4 AzulAliado;  // allies in markers, radar and minimap
    static const vec4 RojoEnemigo; // enemies in markers, radar and minimap

    static constexpr float Referencia = 1080.0f; // screen height at which the scale is 1

    // The title scene and the operator showcase frame the character while this holds: in the menu, on the
    // operator screen or while the player still has no nickname.
    static bool MirandoOperador();

    // --- Kit ---
    // s and the styles for this pass (every pass, so a new screen size takes effect at once).
    void Estilos();
    // The menu styles, made on the first menu pass; their sizes are set on every menu pass.
    void EstilosMenu();
    // An n x n RGBA texture, clamped, bilinear; pixel (x, y) with y = 0 the bottom row takes f(x, y, n).
    static std::shared_ptr<Texture> Textura(int n, const std::function<vec4(int x, int y, int n)>& f);

    void Caja(const Gui::Rect& r, vec4 c);
    // Texture t (the disc when null) in the square of side 2 radio centred on centro.
    void Circulo(vec2 centro, float radio, vec4 c, const Texture* t = nullptr);
    // Text with a four-way shadow, shrunk onto one line when it does not fit; nothing for empty text.
    void Texto(const Gui::Rect& r, std::string_view t, const Gui::Style& st, std::optional<vec4> sombra = {});
    // The style Texto draws t with in r: st itself, or one line at a smaller size when t does not fit.
    static Gui::Style Ajustado(const Gui::Rect& r, std::string_view t, const Gui::Style& st);
    bool Boton(const Gui::Rect& r, std::string_view t, bool activo = true);
    bool BotonDestacado(const Gui::Rect& r, std::string_view t);
    // The vertical menu list; the index activated in this pass, or -1.
    int ListaMenu(float w, float y0, const std::vector<std::string>& items);
    // An account code (XXXX-XXXX) found in the clipboard, or nothing.
    static std::optional<std::string> CodigoEnPortapapeles();
    // The code in a text, as CodigoEnPortapapeles reads it.
    static std::optional<std::string> BuscarCodigo(std::string_view texto);
    // The notification banner. `siguiente` takes the next queued notice (text and "info" flag) and says
    // whether there was one; enMenu picks the banner's place and form.
    using FuenteAvisos = std::function<bool(std::string& texto, bool& info)>;
    void Notificacion(float w, const FuenteAvisos& siguiente, bool enMenu);
    // The account client's notice queue, set while that client exists; without it the pass shows no banner.
    static FuenteAvisos Avisos;

    float Escala() const { return s; }

    // --- Combat overlay ---
    // Everything over the 3-D view during a match; the first calls the second at its end.
    void Combate(float w, float h);
    void CombateResto(float w, float h, const Jugador& jug, const Juego& juego);
    void Reticula(float w, float h, const Jugador& jug);
    void BarraArmas(float w, float h, const Jugador& jug);
    void BarraVehiculo(float w, float h, const VehiculoEstado& v);
    // Where the last hit came from: a wedge round the crosshair pointing at the source, fading with the flash.
    void DireccionGolpe(float w, float h, const Jugador& jug);
    // Seconds rounded up (negative as 0) as minutes and two-digit seconds: "1:02".
    static std::string Reloj(float segundos);

    // --- Map, radar, compass and markers ---
    void Minimapa(float w, const Jugador& jug, const Juego& juego);
    // The whole island over the middle of the screen, opened and closed by the player.
    void MapaCompleto(float w, float h, const Jugador& jug, const Juego& juego);
    void Radar(float w, const Jugador& jug, const Juego& juego);
    void Brujula(float w, const Jugador& jug);
    void Marcadores(const Jugador& jug, const Juego& juego);
    void Marcar(const Camera& cam, vec3 punto, bool aliado, std::string_view nombre);
    void MarcarFijo(const Camera& cam, vec3 punto, vec4 color, std::string_view texto);
    void MarcasBandera(float w, float h, const Jugador& jug, const Juego& juego);
    // The full map is open (toggled with M, or a tap on the radar or minimap corner).
    bool MapaAbierto = false;

    // --- Touch controls ---
    // The buttons and the stick exactly where Controles hits them, while a touch screen is in use.
    void Controles_(float w, float h);
    void BotonRedondo(const Controles::Boton& b, const Texture* icono, std::string_view texto, bool principal,
                      bool encendido);
    void Joystick(float w, float h);
    // A touch screen is in use: a mobile device, a touch seen in this run, or the "tactil" setting.
    static bool TactilEnUso();

protected:
    void start() override;
    void onGui() override;

private:
    friend struct HUDPrueba;
    void CrearTexturas();
    // A texture of the kit or an icon over r, tinted (through the shared sheet when it holds the picture).
    void Imagen(const Gui::Rect& r, const Texture& t, vec4 c);
    void CrearHoja();
    // The map of the island in a disc of radius R at centro; `puntos` scales the dots (1 on the minimap); the
    // full map adds weapon points and vehicles.
    void Mapa(vec2 centro, float R, float puntos, bool completo, const Jugador& jug, const Juego& juego);
    // The mode's two status lines at the top left.
    void EstadoModo(float w, const Jugador& jug, const Juego& juego);
    void AbrirMapa(float w); // the map's key and tap
    // The pass: the screens of the current game state, then the banner over everything.
    void Pase();

    float s = 1.0f; // interface scale of the current pass: screen height / 1080

    // Styles of the pass
    Gui::Style titulo, grande, normal, pequeno, botonTexto, campo;
    Gui::Style estiloItem, estiloTitulo, estiloSub; // menu styles, valid once menuListo
    bool menuListo = false;

    // Textures made when the interface starts
    std::shared_ptr<Texture> blanco, disco, aro, degradado, vineta, mira;

    static Submenu submenu; // the menu screen while the game is in the menu; kept across matches
    int elegido = 0;        // highlighted entry of the current menu list

    // Banner on screen
    std::string notificacion;
    float notificacionHasta = 0.0f; // game-clock time at which it ends
    bool notificacionInfo = false;

    // Nickname screen
    std::string apodoNuevo, errorApodo;
    std::string codigoTransferencia, errorTransferencia;
    bool conTransferencia = false, recuperando = false;

    // Friends, account and player search panels
    bool panelAmigos = false;
    std::string codigoNuevo;
    vec2 desplazar{0.0f};
    bool panelCuenta = false, confirmarBorrar = false, borrando = false;
    std::string errorCuenta;
    bool verJugadores = false;
    std::string buscarTexto;
    vec2 desplazarJugadores{0.0f};

    std::string reportando; // nickname whose report dialog is open
    int mascaraVista = 0;   // layer mask of the line-of-sight test of world markers

    // World-marker styles, made on first use
    Gui::Style nombreAliado, estiloFijo;
    bool marcadoresListos = false;

    // One texture holding the kit's pictures and the icons, so a whole screen draws in few batches; the
    // rectangles of each picture in it, by the picture's own texture.
    std::shared_ptr<Texture> hoja;
    std::vector<std::pair<std::shared_ptr<Texture>, Gui::Rect>> enHoja;
    static inline bool tactilVisto = false; // a finger touched the screen during this run
};
