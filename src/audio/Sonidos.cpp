// Sections: start-up and recorded replacements, voice pools and distance play, footsteps and wind, music.
#include "audio/Sonidos.h"

#include "platform/audio/AudioBus.h"
#include "platform/audio/AudioSource.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"

#include <algorithm>

// --- Start-up and recorded replacements ---
Sonidos::Clip Sonidos::Cargar(const std::string& nombre) {
    auto ruta = resources::find("Audio/" + nombre, {".wav", ".ogg"});
    if (!ruta) return nullptr;
    return AudioClip::loadFile(*ruta); // a file that does not decode is logged and the caller's fallback applies
}

void Sonidos::Iniciar(Object& host) {
    // The near pool, silent until used.
    for (auto& f : fuentes) f = host.add<AudioSource>();
    AudioSource& v = host.add<AudioSource>();
    v.setLoop(true);
    v.setVolume(0.0f); // silent until a first VientoA raises it, so start-up does not gust
    viento = v;
    AudioSource& m = host.add<AudioSource>();
    m.setLoop(true);
    m.setVolume(0.35f);
    musica = m;
    siguiente = siguienteLejana = 0;
    pantalla = Pantalla::Menu;
    victoriaHasta = 0.0f;
    volumenMusica = 0.35f;
    victoriaPorSonar = false;

    Sintetizar();
    m.setClip(Ambiente);
    m.setLoop(true);
    RecargaFin = Recarga;
    Reemplazar();

    Pasos.clear();
    for (int i = 0; i < 8; i++)
        if (Clip c = Cargar("pasos_" + std::to_string(i))) Pasos.push_back(std::move(c));
    musicaMenu = Cargar("Musica/menu");
    musicaCombate = Cargar("Musica/combate");
    musicaVictoria = Cargar("Musica/victoria");
    if (musicaMenu) {
        m.setClip(musicaMenu);
        m.setLoop(true);
    }

    // The far pool, muffled by its low-pass.
    Object& hijo = Scene::create("SonidosLejanos");
    hijo.transform().setParent(&host.transform(), false);
    auto filtro = AudioBus::create("SonidosLejanos");
    filtro->setLowPass(CorteLejanas);
    for (auto& l : lejanas) {
        AudioSource& s = hijo.add<AudioSource>();
        s.setBus(filtro);
        l = s;
    }
}

void Sonidos::Reemplazar() {
    auto o = [](const std::string& nombre, const Clip& respaldo) {
        Clip c = Cargar(nombre);
        return c ? c : respaldo;
    };
    // In this order: later fallbacks take the clips as already replaced.
    Rifle = o("fusil", Rifle);
    AK = o("ak", Rifle);
    Pistola = o("pistola", Pistola);
    Escopeta = o("escopeta", Escopeta);
    Francotirador = o("francotirador", Francotirador);
    Minigun = o("minigun", Rifle);
    Cohete = o("cohete", Lanzar);
    Explosion = o("explosion", Explosion);
    Explosion2 = o("explosion2", nullptr);
    EscudoRecarga = o("escudo_recarga", EscudoRecarga);
    EscudoRoto = o("escudo_roto", EscudoRoto);
    Plasma = o("plasma", Plasma);
    PlasmaElite = o("plasma_elite", PlasmaElite);
    Tele = o("teletransporte", EscudoRecarga);
    Impacto = o("impacto", Impacto);
    Vacio = o("vacio", Vacio);
    Recarga = o("recarga", Recarga);
    RecargaEscopeta = o("recarga_escopeta", Recarga);
}

AudioSource* Sonidos::Fuente(int i) {
    return i >= 0 && i < VocesCercanas ? fuentes[static_cast<size_t>(i)].get() : nullptr;
}
AudioSource* Sonidos::FuenteLejana(int i) {
    return i >= 0 && i < VocesLejanas ? lejanas[static_cast<size_t>(i)].get() : nullptr;
}
AudioSource* Sonidos::FuenteMusica() {
    return musica.get();
}
AudioSource* Sonidos::FuenteViento() {
    return viento.get();
}

// --- Voice pools and distance play ---
namespace {
// Plays a clip once on a voice, over whatever it was playing.
void tocar(AudioSource* voz, const Sonidos::Clip& clip, float volumen, float tono) {
    if (!voz) return;
    voz->setClip(clip);
    voz->setLoop(false);
    voz->setPitch(tono);
    voz->setVolume(volumen);
    voz->play();
}
} // namespace

void Sonidos::Sonar(const Clip& clip, float volumen, float tono) {
    if (!clip) return;
    tocar(fuentes[siguiente % VocesCercanas].get(), clip, volumen, tono);
    siguiente++;
}

void Sonidos::SonarEn(const Clip& clip, vec3 pos, float volumen, float tono) {
    Object* oyente = Oyente.get();
    vec3 oido = oyente ? oyente->transform().position() : vec3(0.0f);
    float d = glm::distance(oido, pos);
    float v = volumen * std::clamp(1.0f - d / DistanciaMaxima, 0.0f, 1.0f);
    if (v <= 0.02f || !clip) return;
    Random& azar = Random::global();
    if (d > DistanciaLejana) {
        tocar(lejanas[siguienteLejana % VocesLejanas].get(), clip, 1.2f * v, tono * azar.range(0.9f, 0.98f));
        siguienteLejana++;
    } else {
        Sonar(clip, v, tono * azar.range(0.94f, 1.06f));
    }
}

// --- Footsteps and wind ---
const Sonidos::Clip& Sonidos::DeArma(TipoArma t) {
    switch (t) {
    case TipoArma::Fusil:
        return Rifle;
    case TipoArma::Pistola:
        return Pistola;
    case TipoArma::Escopeta:
        return Escopeta;
    case TipoArma::Bate:
        return Lanzar;
    case TipoArma::FusilAK:
        return AK;
    case TipoArma::Cohete:
        return Cohete;
    case TipoArma::Minigun:
        return Minigun;
    default:
        return Francotirador;
    }
}

void Sonidos::Paso(float volumen) {
    if (Pasos.empty()) return;
    Random& azar = Random::global();
    const Clip& paso = Pasos[static_cast<size_t>(azar.range(0, static_cast<int>(Pasos.size())))];
    Sonar(paso, volumen, azar.range(0.9f, 1.1f));
}

void Sonidos::VientoA(float volumen) {
    AudioSource* v = viento.get();
    if (!v) return;
    if (!v->clip()) {
        v->setClip(Viento);
        v->setLoop(true);
    }
    float actual = math::moveTowards(v->volume(), volumen, 2.0f * Time::dt());
    v->setVolume(actual);
    bool sonando = v->isPlaying();
    if (actual > 0.01f && !sonando)
        v->play();
    else if (actual <= 0.01f && sonando)
        v->stop();
}

// --- Music ---
void Sonidos::MusicaPara(Pantalla p) {
    AudioSource* m = musica.get();
    if (!m) return;
    float ahora = Time::now();
    float dt = Time::unscaledDt(); // fades go on while the game is paused

    // 1. Screen choice: a victory holds over combat for its 25 s and over further victory requests.
    Pantalla elegida = p;
    if (pantalla == Pantalla::Victoria &&
        (p == Pantalla::Victoria || (p == Pantalla::Combate && ahora < victoriaHasta))) {
        elegida = Pantalla::Victoria;
    } else if (p == Pantalla::Victoria) {
        victoriaHasta = ahora + DuracionVictoria;
        victoriaPorSonar = true;
    }
    Clip pista = elegida == Pantalla::Menu ? musicaMenu : elegida == Pantalla::Combate ? musicaCombate : musicaVictoria;
    if (!pista) pista = Ambiente;
    // Menu and combat loop, and so does Ambiente standing in for any track; the victory recording plays once.
    bool bucle = !(elegida == Pantalla::Victoria && pista == musicaVictoria);

    if (m->clip() != pista) {
        // 2. Fade the other clip out, then switch.
        volumenMusica = math::moveTowards(volumenMusica, 0.0f, 0.8f * dt);
        m->setVolume(volumenMusica);
        if (volumenMusica <= 0.01f) {
            m->setClip(pista);
            m->setLoop(bucle);
            m->play();
            if (elegida == Pantalla::Victoria) victoriaPorSonar = false;
        }
    } else {
        // 3. The chosen clip: keep it going and ease toward the screen's level. A victory recording that has
        // played through stays silent until the next victory.
        if (!m->isPlaying() && (bucle || (elegida == Pantalla::Victoria && victoriaPorSonar))) {
            m->setLoop(bucle);
            m->play();
            if (elegida == Pantalla::Victoria) victoriaPorSonar = false;
        }
        float objetivo = 0.35f;
        if (elegida == Pantalla::Combate)
            objetivo = 0.16f;
        else if (elegida == Pantalla::Victoria)
            objetivo = 0.42f * std::clamp((victoriaHasta - ahora) / 4.0f, 0.0f, 1.0f);
        volumenMusica = math::moveTowards(volumenMusica, objetivo, 0.5f * dt);
        m->setVolume(volumenMusica);
    }

    // 4.
    pantalla = elegida;
}

void Sonidos::Victoria() {
    pantalla = Pantalla::Victoria;
    victoriaHasta = Time::now() + DuracionVictoria;
    victoriaPorSonar = true;
}

void Sonidos::Musica(bool sonando) {
    AudioSource* m = musica.get();
    if (!m) return;
    if (sonando && !m->isPlaying())
        m->play();
    else if (!sonando && m->isPlaying())
        m->stop();
}
