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

class Bioma;
class Camera;
class Jugador;
class Juego;
class Texture;
class Conducible;

class HUD : public GuiComponent {
public:
    enum class Submenu {
        Principal = 0,
        Multijugador = 1,
        Operador = 2,
        Ajustes = 3,
        Creditos = 4,
        Campana = 5,
        ControlRango = 7,
        Pantalla = 8 // the PC's display settings and the camera, from the settings list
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

    // --- Hooks of the pieces above the interface (each unset until its owner sets it) ---
    // The friends and account panels: opening them from the main list, drawing them while open (true while
    // drawn, so nothing else of the menu is), and the counts the main list shows.
    struct EnlaceAliados {
        std::function<void()> Abrir;
        std::function<bool(HUD& hud, float w, float h)> Panel;
        std::function<int()> Conectados;  // friends online
        std::function<int()> Solicitudes; // pending friend requests
        std::function<bool()> Invitacion; // a squad invitation waits
        // Recovers an account from a transfer code; `fin` gets the service's message, or nothing on success.
        std::function<void(const std::string& codigo, std::function<void(std::optional<std::string>)> fin)> Recuperar;
    };
    static EnlaceAliados Aliados;
    // The campaign: its missions, what is unlocked and the mission being played.
    struct Mision {
        const Bioma* Mundo = nullptr;
        std::string Detalle, Objetivo;
    };
    struct EnlaceCampana {
        std::function<std::vector<Mision>()> Misiones;
        std::function<int()> Desbloqueadas; // missions that can be played (at least 1)
        std::function<int()> Indice;        // the mission being played
        std::function<bool()> EnInforme;    // the mission shows its briefing
        std::function<bool()> Cumplida;     // the mission is accomplished
        std::function<float()> Duracion;    // seconds from its start to its end
        std::function<void(int)> Empezar;
        std::function<void()> Desplegar, Reintentar, Siguiente;
    };
    static EnlaceCampana Campana;

    // --- Menus ---
    // The menu while the game is in the menu: the title logo, the nickname screen or one list screen.
    void Menu(float w, float h);
    void TituloPortada(float w, float h, float escala);
    // A menu label with a count: the bare name for n <= 0, else "name  ·  n".
    static std::string N(std::string_view nombre, int n);
    // A rank-gated label: the text when the rank is reached, else its part before ":" and "  ·  DESDE RANK".
    static std::string Opcion(int rango, std::string_view texto);
    // The privacy page of the service, opened in the browser.
    static std::string DireccionPrivacidad();
    static Submenu SubmenuActual() { return submenu; }

    // --- Nickname and operator screens ---
    void CrearApodo(float w, float h);
    void Operador(float w, float h);
    void TarjetaRango(const Gui::Rect& r);

    // --- Match screens ---
    void Conectando(float w, float h);
    void InformeMision(float w, float h);
    void Pausa(float w, float h);
    void Derrota(float w, float h);
    void MisionCumplida(float w, float h);
    // Whole seconds (half to even) as minutes and two-digit seconds: 59.5 s is "1:00".
    static std::string Duracion(float segundos);

    // --- Screen log ---
    // The name of the screen on show ("principal", "ajustes", "apodo", "pausa", "combate"...).
    std::string NombrePantalla() const;
    // Logs "pantalla" with that name whenever it changes; the pass calls it first.
    void AnotarPantalla();

    // --- Combat overlay ---
    // Everything over the 3-D view during a match; the first calls the second at its end.
    void Combate(float w, float h);
    void CombateResto(float w, float h, const Jugador& jug, const Juego& juego);
    void Reticula(float w, float h, const Jugador& jug);
    void BarraArmas(float w, float h, const Jugador& jug);
    void BarraVehiculo(float w, float h, const Conducible& v);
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
    friend struct MenusPrueba;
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

    // --- Menu helpers ---
    void TituloPantalla(float w, float h, std::string_view t);
    void MenuPrincipal(float w, float h);
    void MenuMultijugador(float w, float h);
    void MenuAjustes(float w, float h);
    void MenuControlRango(float w, float h);
    void MenuPantalla(float w, float h);
    void MenuCreditos(float w, float h);
    void MenuCampana(float w, float h);
    void Ir(Submenu a, int resaltar);
    void Recuperacion(float x0, float y1);
    // The arrow text buttons of the look choice.
    bool Flecha(const Gui::Rect& r, std::string_view t, float tam);
    // Keyboard focus of the screens' buttons and fields: Tab and the arrows move it, Return and Space press
    // the focused button. A screen calls Teclado() before its controls; each Boton takes the next index.
    void Teclado();
    // The press of a control over r, by pointer or by the keyboard focus; draws the focus frame.
    bool Pulsado(const Gui::Rect& r);
    void Marco(const Gui::Rect& r);
    bool Enfocado() const { return conTeclado && foco >= 0 && foco == controlPase; }
    // A text field that keyboard focus reaches too: typing goes in while it holds the focus.
    void Campo(const Gui::Rect& r, std::string& texto, int maximo);
    // A square of colour that advances on a press; true when pressed.
    bool Muestra(const Gui::Rect& r, vec4 c);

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

    // Keyboard focus
    int foco = -1;                         // focused control of the screen, -1 none (the pointer is in use)
    int controlPase = 0;                   // index the next control of this pass takes
    int controlesVistos = 0;               // controls the screen showed in its previous pass
    int campoGui = -1;                     // the field last taken by the pointer
    int controlesAntes = 0;                // controls taken in the previous pass
    bool conTeclado = false;               // the screen of this pass takes keyboard focus
    Gui::Rect rectFoco;                    // where the focused control was last drawn
    std::vector<Gui::Rect> rectsControles; // the controls of the last repaint, by focus index
    std::string pantallaAnotada;           // the screen last logged as "pantalla"
    std::string pantallaFoco;              // the screen the focus belongs to
    uint64_t pantallaDesde = 0;            // the frame in which that screen came up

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
