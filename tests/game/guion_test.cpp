// Reading input scripts: every command with its arguments, comments and blank lines, orders sorted by time,
// and each kind of bad line refused with its line number.
#include "game/Guion.h"

#include <gtest/gtest.h>

namespace {

// Leer hands back the orders sorted, so the indices below follow time and not the text: `w
// arriba`, written third but timed at 3.5, comes out as o[8], after the touch lifted at 2.7.
TEST(GuionTest, ReadsEveryCommand) {
    const char* texto = R"(# a walk
0.5 tecla w abajo
0.5 tecla left shift abajo   # names with spaces
3.5 tecla w arriba

1 raton mover 120 -4.5
1.25 raton derecho abajo
2 rueda -1
2.5 toque 3 abajo 0.25 0.75
2.6 toque 3 mueve 0.3 0.7
2.7 toque 3 arriba 0.3 0.7
4 captura fin.png
4.2 texto José  el_7
4.5 salir
)";
    std::vector<Guion::Orden> o;
    std::string error;
    ASSERT_TRUE(Guion::Leer(texto, o, error)) << error;
    // The text has fourteen lines; the opening comment and the blank one yield no order, which
    // leaves twelve.
    ASSERT_EQ(o.size(), 12u);
    // Sorted by time, lines of the same time in file order.
    for (size_t i = 1; i < o.size(); i++) EXPECT_LE(o[i - 1].T, o[i].T);
    EXPECT_EQ(o[0].Tecla, Key::W);
    EXPECT_TRUE(o[0].Abajo);
    EXPECT_EQ(o[1].Tecla, Key::LeftShift);
    EXPECT_EQ(o[1].Linea, 3);
    EXPECT_EQ(o[2].Que, Guion::Tipo::RatonMover);
    EXPECT_EQ(o[2].V, vec2(120.0f, -4.5f));
    EXPECT_EQ(o[3].Boton, MouseButton::Right);
    EXPECT_EQ(o[4].Que, Guion::Tipo::Rueda);
    // The wheel's single number travels in V.y.
    EXPECT_FLOAT_EQ(o[4].V.y, -1.0f);
    EXPECT_EQ(o[5].Toque, 3);
    EXPECT_EQ(o[5].Fase, 0);
    EXPECT_EQ(o[7].Fase, 2);
    EXPECT_EQ(o[7].V, vec2(0.3f, 0.7f));
    EXPECT_EQ(o[8].Tecla, Key::W);
    EXPECT_FALSE(o[8].Abajo);
    EXPECT_EQ(o[9].Archivo, "fin.png");
    EXPECT_EQ(o[10].Que, Guion::Tipo::Texto);
    // Archivo also carries the text to type. The two spaces between the words come out as one.
    EXPECT_EQ(o[10].Archivo, "José el_7");
    EXPECT_EQ(o[11].Que, Guion::Tipo::Salir);
}

TEST(GuionTest, ABadLineIsRefusedWithItsNumber) {
    struct Case {
        const char* linea;
        const char* motivo;
    };
    // Each row breaks one rule. A negative time gets the same message as a word, and a coordinate
    // of 1.5 parses but falls outside 0 to 1.
    const Case cases[] = {
        {"x tecla w abajo", "el tiempo \"x\" no es un número de segundos"},
        {"-1 salir", "el tiempo \"-1\" no es un número de segundos"},
        {"1", "falta la orden"},
        {"1 saltar", "orden desconocida \"saltar\""},
        {"1 tecla w", "tecla espera NOMBRE abajo|arriba"},
        {"1 tecla w pulsada", "tecla termina en abajo o arriba"},
        {"1 tecla nada abajo", "tecla desconocida \"nada\""},
        {"1 raton", "raton espera mover DX DY, o izquierdo|derecho|medio abajo|arriba"},
        {"1 raton mover 3", "raton mover espera DX DY en píxeles"},
        {"1 raton mover a b", "raton mover espera DX DY en píxeles"},
        {"1 raton lateral abajo", "botón del ratón desconocido \"lateral\""},
        {"1 rueda", "rueda espera un número de pasos"},
        {"1 toque 1 abajo 1.5 0", "toque espera X e Y entre 0 y 1"},
        {"1 toque uno abajo 0 0", "toque espera un ID entero"},
        {"1 toque 1 pulsa 0 0", "toque espera abajo, mueve o arriba"},
        {"1 captura", "captura espera un archivo .png"},
        {"1 salir ya", "salir no lleva nada más"},
        {"1 texto", "texto espera lo que se escribe"},
    };
    for (const Case& c : cases) {
        std::vector<Guion::Orden> o;
        std::string error;
        // A comment, a good order and a blank line come first, which puts the bad line at 4. The
        // good orders around it do not save the script: Leer returns false for the whole text.
        std::string texto = std::string("# ok\n0 tecla w abajo\n\n") + c.linea + "\n1 salir\n";
        EXPECT_FALSE(Guion::Leer(texto, o, error)) << c.linea;
        EXPECT_EQ(error, std::string("guion, línea 4: ") + c.motivo) << c.linea;
    }
    std::vector<Guion::Orden> o;
    std::string error;
    // A file that can't be read is reported through the same string, but with its path instead of
    // a line number.
    EXPECT_FALSE(Guion::Cargar("/no/existe/guion.txt", o, error));
    EXPECT_EQ(error, "no se pudo leer el guion /no/existe/guion.txt");
}

} // namespace
