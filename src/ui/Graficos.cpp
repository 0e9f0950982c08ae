#include "ui/Graficos.h"

#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Device.h"
#include "platform/render/Light.h"
#include "platform/render/Render.h"
#include "platform/store/Settings.h"
#include "player/CampoVision.h"
#include "ui/PostProceso.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored float that is out of range (or not a number) falls back to the default.
float leerRango(const char* clave, float porDefecto, float minimo, float maximo) {
    float v = Settings::getFloat(clave, porDefecto);
    if (!std::isfinite(v)) return porDefecto;
    return std::clamp(v, minimo, maximo);
}

// A CPU rasteriser: the GL renderer names llvmpipe, softpipe or SwiftShader.
bool rasterizadorSoftware() {
    return Device::available() && Device::caps().software;
}

} // namespace

void Graficos::Cargar() {
    // A CPU rasteriser fills pixels hundreds of times slower than a GPU: there the first start is at the
    // normal level, so that the game runs before the player finds the setting.
    bool porDefecto = !rasterizadorSoftware();
    Aplicar(Settings::has(Clave) ? Settings::getInt(Clave, 1) != 0 : porDefecto);
    AplicarPc();
}

void Graficos::Alternar() {
    Aplicar(!Altos);
    Settings::setInt(Clave, Altos ? 1 : 0);
    Settings::save();
}

void Graficos::Aplicar(bool altos) {
    Altos = altos;
    RenderSettings& s = Render::settings();
    s.shadows = altos ? ShadowQuality::All : ShadowQuality::HardOnly;
    s.shadowResolution = altos ? ShadowResolution::High : ShadowResolution::Medium;
    s.shadowCascades = altos ? 2 : 1;
    s.shadowDistance = altos ? 85.0f : 55.0f;
    // No multisampling at the normal level: on weak GPUs it costs more than everything it smooths.
    s.msaaSamples = altos ? 4 : 1;
    s.anisotropicFiltering = altos ? AnisotropicFiltering::ForceEnable : AnisotropicFiltering::Enable;
    // Scenery takes its coarser stand-ins and small props go sooner at the normal level: on a software
    // rasteriser or a phone the vertices, not the pixels, bound the frame.
    s.lodBias = altos ? 1.6f : 0.7f;
    s.simpleLighting = !altos;
    s.hdr = altos;
    PostProceso::Activo = altos && PostProceso::Disponible();
    if (Light* sol = s.sun.get()) {
        sol->shadows = altos ? LightShadows::Soft : LightShadows::Hard;
        sol->shadowStrength = 0.85f;
        sol->shadowNormalBias = 0.35f;
    }
    if (Camera* cam = Camera::main()) cam->allowHdr = altos;
}

std::string Graficos::Texto() {
    return Altos ? "GRÁFICOS: ALTOS" : "GRÁFICOS: NORMALES";
}

// --- PC settings ---
void Graficos::AplicarPc() {
    App::setVsync(Vsync());
    App::setTargetFrameRate(LimiteFps());
    Render::settings().renderScale = Escala();
    ::CampoVision::Base = CampoVision();
}

int Graficos::LimiteFps() {
    int v = Settings::getInt(ClaveLimite, LimitePorDefecto);
    return v <= 0 ? 0 : std::clamp(v, 30, 240);
}

void Graficos::FijarLimiteFps(int fps) {
    Settings::setInt(ClaveLimite, fps <= 0 ? 0 : std::clamp(fps, 30, 240));
    Settings::save();
    App::setTargetFrameRate(LimiteFps());
}

bool Graficos::Vsync() {
    return Settings::getInt(ClaveVsync, 1) != 0;
}

void Graficos::FijarVsync(bool on) {
    Settings::setInt(ClaveVsync, on ? 1 : 0);
    Settings::save();
    App::setVsync(on);
}

float Graficos::Escala() {
    return leerRango(ClaveEscala, EscalaPorDefecto(), EscalaMinima, EscalaMaxima);
}

float Graficos::EscalaPorDefecto() {
    // Its pixels are nearly all of a CPU rasteriser's work: there three quarters of the width and height
    // (a little over half the pixels) until the player picks a scale.
    return rasterizadorSoftware() ? EscalaSoftware : EscalaMaxima;
}

void Graficos::FijarEscala(float escala) {
    Settings::setFloat(ClaveEscala,
                       std::isfinite(escala) ? std::clamp(escala, EscalaMinima, EscalaMaxima) : EscalaPorDefecto());
    Settings::save();
    Render::settings().renderScale = Escala();
}

float Graficos::CampoVision() {
    return leerRango(ClaveCampo, CampoPorDefecto, CampoMinimo, CampoMaximo);
}

void Graficos::FijarCampoVision(float grados) {
    Settings::setFloat(ClaveCampo,
                       std::isfinite(grados) ? std::clamp(grados, CampoMinimo, CampoMaximo) : CampoPorDefecto);
    Settings::save();
    ::CampoVision::Base = CampoVision();
}
