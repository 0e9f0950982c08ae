// The animation engine on a small rig made here: blend-space weights, track sampling, retargeting between
// rigs of different sizes, the errors a clip naming a missing bone gives, the animator's layers, masks,
// cross-fades and triggers, and the two-bone and look-at solvers.
#include "platform/anim/Animator.h"
#include "platform/anim/Ik.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

namespace {

// A humanoid rig in T-pose, every rest rotation identity; `escala` stretches every offset.
Skeleton humanoide(float escala = 1.0f) {
    Skeleton s;
    auto add = [&](const char* n, int padre, vec3 p) { return s.add(n, padre, BonePose{p * escala}); };
    int hips = add("Hips", -1, {0, 1.0f, 0});
    int spine = add("Spine", hips, {0, 0.1f, 0});
    int chest = add("Chest", spine, {0, 0.2f, 0});
    int neck = add("Neck", chest, {0, 0.2f, 0});
    add("Head", neck, {0, 0.1f, 0});
    for (int lado : {-1, 1}) {
        float x = static_cast<float>(lado);
        bool izq = lado < 0;
        int ua = add(izq ? "LeftUpperArm" : "RightUpperArm", chest, {0.17f * x, 0.17f, 0});
        int la = add(izq ? "LeftLowerArm" : "RightLowerArm", ua, {0.3f * x, 0, 0});
        add(izq ? "LeftHand" : "RightHand", la, {0.28f * x, 0, 0});
        int ul = add(izq ? "LeftUpperLeg" : "RightUpperLeg", hips, {0.1f * x, -0.08f, 0});
        int ll = add(izq ? "LeftLowerLeg" : "RightLowerLeg", ul, {0, -0.42f, 0});
        add(izq ? "LeftFoot" : "RightFoot", ll, {0, -0.42f, 0});
    }
    s.mapHumanoid();
    return s;
}

Track rotacion(const std::string& hueso, std::vector<float> t, std::vector<quat> q) {
    Track k;
    k.bone = hueso;
    k.path = TrackPath::Rotation;
    k.times = std::move(t);
    for (quat r : q) k.values.push_back(vec4(r.x, r.y, r.z, r.w));
    return k;
}

AnimationClip clip(const std::string& nombre, std::vector<Track> pistas) {
    AnimationClip c;
    c.name = nombre;
    c.tracks = std::move(pistas);
    c.computeDuration();
    return c;
}

AnimatorState estado(const char* nombre, int clipIndice) {
    AnimatorState s;
    s.name = nombre;
    s.motion.clip = clipIndice;
    return s;
}

quat q(const vec4& v) {
    return quat(v.w, v.x, v.y, v.z);
}

TEST(Esqueleto, ElMapaHumanoAceptaOtrasGrafiasYDiceQueFalta) {
    Skeleton s;
    s.add("mixamorig:Hips", -1, {});
    s.add("spine_01", 0, {});
    s.add("LeftUpLeg", 0, {});
    s.mapHumanoid();
    EXPECT_EQ(s.bone(HumanBone::Hips), 0);
    EXPECT_EQ(s.bone(HumanBone::Spine), 1);
    EXPECT_EQ(s.bone(HumanBone::LeftUpperLeg), 2);
    EXPECT_FALSE(s.isHumanoid());
    auto faltan = s.missingHumanBones();
    EXPECT_NE(std::find(faltan.begin(), faltan.end(), "Head"), faltan.end());
    EXPECT_TRUE(humanoide().isHumanoid());
    EXPECT_NEAR(humanoide().hipsHeight(), 0.92f, 1e-5f);
}

TEST(Pistas, InterpolanLinealEscalonYSplineYSeSujetanALosExtremos) {
    Track t;
    t.path = TrackPath::Translation;
    t.times = {0.0f, 1.0f};
    t.values = {vec4(0.0f), vec4(2.0f, 4.0f, 0.0f, 0.0f)};
    EXPECT_FLOAT_EQ(t.sample(0.25f).y, 1.0f);
    EXPECT_FLOAT_EQ(t.sample(-1.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(t.sample(5.0f).x, 2.0f);
    t.interpolation = TrackInterpolation::Step;
    EXPECT_FLOAT_EQ(t.sample(0.99f).x, 0.0f);
    // A cubic spline with flat tangents eases: a quarter of the way in time is less than a quarter in value.
    t.interpolation = TrackInterpolation::CubicSpline;
    t.values = {vec4(0.0f), vec4(0.0f), vec4(0.0f), vec4(0.0f), vec4(2.0f, 0, 0, 0), vec4(0.0f)};
    EXPECT_NEAR(t.sample(0.25f).x, 2.0f * (3 * 0.0625f - 2 * 0.015625f), 1e-5f);
    Track r = rotacion("Head", {0.0f, 1.0f}, {quat(1, 0, 0, 0), math::angleAxis(90.0f, math::kUp)});
    EXPECT_NEAR(math::angle(q(r.sample(0.5f)), math::angleAxis(45.0f, math::kUp)), 0.0f, 0.01f);
}

TEST(Mezclas, PesosDeUnaYDosDimensiones) {
    std::vector<Motion::Child> linea = {{0, {0, 0}}, {1, {2, 0}}, {2, {6, 0}}};
    std::vector<float> w;
    blendWeights1D(linea, 4.0f, w);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_FLOAT_EQ(w[2], 0.5f);
    blendWeights1D(linea, 9.0f, w); // beyond the ends: the end clip alone
    EXPECT_FLOAT_EQ(w[2], 1.0f);
    // 2-D: on a child's point it plays alone; halfway between idle and walk they share; a far clip stays out.
    std::vector<Motion::Child> plano = {{0, {0, 0}}, {1, {0, 2}}, {2, {0, -2}}, {3, {-2, 0}}, {4, {2, 0}}};
    blendWeights2D(plano, {0, 2}, w);
    EXPECT_NEAR(w[1], 1.0f, 1e-5f);
    blendWeights2D(plano, {0, 1}, w);
    EXPECT_NEAR(w[0], 0.5f, 1e-5f);
    EXPECT_NEAR(w[1], 0.5f, 1e-5f);
    EXPECT_NEAR(w[2], 0.0f, 1e-5f);
    float suma = 0;
    blendWeights2D(plano, {0.7f, 1.3f}, w);
    for (float x : w) suma += x;
    EXPECT_NEAR(suma, 1.0f, 1e-5f);
}

TEST(Reajuste, UnClipDeOtroEsqueletoGiraIgualYEscalaLaCadera) {
    Skeleton fuente = humanoide(), destino = humanoide(1.5f);
    Track sube;
    sube.bone = "Hips";
    sube.path = TrackPath::Translation;
    sube.times = {0.0f};
    sube.values = {vec4(0.0f, 0.9f, 0.0f, 0.0f)}; // 0.1 below the source's rest
    Track brazoLargo;                             // a translation of a non-root bone: the body keeps its own lengths
    brazoLargo.bone = "LeftLowerArm";
    brazoLargo.path = TrackPath::Translation;
    brazoLargo.times = {0.0f};
    brazoLargo.values = {vec4(-9.0f, 0, 0, 0)};
    AnimationClip c = clip("c", {sube, brazoLargo, rotacion("Head", {0.0f}, {math::angleAxis(30.0f, math::kUp)})});
    ClipBinding b;
    std::string error;
    ASSERT_TRUE(b.bind(c, fuente, destino, error)) << error;
    Pose p = destino.rest;
    b.sample(0.0f, p);
    EXPECT_NEAR(p[static_cast<size_t>(destino.bone(HumanBone::Hips))].position.y, 1.5f - 0.15f, 1e-5f);
    EXPECT_EQ(p[static_cast<size_t>(destino.find("LeftLowerArm"))].position,
              destino.rest[static_cast<size_t>(destino.find("LeftLowerArm"))].position);
    EXPECT_NEAR(
        math::angle(p[static_cast<size_t>(destino.bone(HumanBone::Head))].rotation, math::angleAxis(30.0f, math::kUp)),
        0.0f, 0.01f);

    // A clip that moves a bone the body lacks cannot be bound, and says which.
    Skeleton sinCabeza;
    sinCabeza.add("Hips", -1, {});
    sinCabeza.mapHumanoid();
    EXPECT_FALSE(b.bind(c, fuente, sinCabeza, error));
    EXPECT_NE(error.find("LeftLowerArm"), std::string::npos);
}

// A body made of scene objects for the rig, with an animator playing a two-layer controller.
struct Cuerpo {
    Object* raiz = nullptr;
    Animator* an = nullptr;
    Skeleton s = humanoide();
    std::shared_ptr<AnimatorController> c = std::make_shared<AnimatorController>();

    Cuerpo() {
        raiz = &Scene::create("Cuerpo");
        std::vector<Transform*> huesos;
        for (int i = 0; i < s.size(); ++i) {
            Object& o = Scene::create(s.names[static_cast<size_t>(i)]);
            int p = s.parents[static_cast<size_t>(i)];
            o.transform().setParent(p < 0 ? &raiz->transform() : huesos[static_cast<size_t>(p)], false);
            o.transform().setLocalPosition(s.rest[static_cast<size_t>(i)].position);
            huesos.push_back(&o.transform());
        }
        c->source = s;
        // Clip 0 turns the head and the hips by 40 degrees; clip 1 the head and the hips by -40.
        c->clips = {
            clip("izq",
                 {rotacion("Head", {0, 1}, {math::angleAxis(40.0f, math::kUp), math::angleAxis(40.0f, math::kUp)}),
                  rotacion("Hips", {0, 1}, {math::angleAxis(40.0f, math::kUp), math::angleAxis(40.0f, math::kUp)})}),
            clip("der",
                 {rotacion("Head", {0, 1}, {math::angleAxis(-40.0f, math::kUp), math::angleAxis(-40.0f, math::kUp)}),
                  rotacion("Hips", {0, 1}, {math::angleAxis(-40.0f, math::kUp), math::angleAxis(-40.0f, math::kUp)})})};
        c->addParameter("lado", ParameterType::Bool);
        c->addParameter("golpe", ParameterType::Trigger);
        AnimatorLayer base;
        base.states = {estado("izq", 0), estado("der", 1)};
        int lado = Animator::id("lado");
        base.choose = [lado](Animator& a) { return LayerChoice{a.getBool(lado) ? 1 : 0, 0.5f}; };
        AnimatorLayer arriba;
        arriba.mask = {HumanBone::Neck};
        arriba.defaultWeight = 0.0f;
        arriba.states = {estado("quieto", 0), estado("golpe", 1)};
        int golpe = Animator::id("golpe");
        arriba.choose = [golpe](Animator& a) {
            return a.consumeTrigger(golpe) ? LayerChoice{1, 0.0f, true} : LayerChoice{a.currentState(1), 0.0f};
        };
        c->layers = {base, arriba};
        std::string error;
        auto rig = c->bind(s, error);
        EXPECT_TRUE(rig) << error;
        an = &raiz->add<Animator>();
        an->setup(c, rig, s, huesos);
    }
    ~Cuerpo() {
        Scene::destroy(*raiz);
        Scene::flushDestroys();
    }
    float yaw(HumanBone b) const {
        vec3 f = an->bone(b)->localRotation() * math::kForward;
        return std::atan2(f.x, f.z) * math::kRad2Deg;
    }
};

TEST(Animador, FundeEntreEstadosYLaCapaSuperiorSoloMueveSuMascara) {
    Cuerpo c;
    c.an->evaluate(0.1f);
    EXPECT_NEAR(c.yaw(HumanBone::Head), 40.0f, 0.1f);
    // Switching state cross-fades over 0.5 s: halfway the eased blend has the head at zero.
    c.an->setBool(Animator::id("lado"), true);
    c.an->evaluate(0.0f);
    c.an->evaluate(0.25f);
    EXPECT_NEAR(c.yaw(HumanBone::Head), 0.0f, 1.0f);
    c.an->evaluate(0.3f);
    EXPECT_NEAR(c.yaw(HumanBone::Head), -40.0f, 0.1f);
    // Back to the first state; then the masked layer at full weight turns the head (under the neck) only.
    c.an->setBool(Animator::id("lado"), false);
    for (int i = 0; i < 5; ++i) c.an->evaluate(0.2f);
    c.an->setLayerWeight(1, 1.0f);
    c.an->setTrigger(Animator::id("golpe"));
    c.an->evaluate(0.016f);
    EXPECT_EQ(c.an->currentState(1), 1);
    EXPECT_FALSE(c.an->trigger(Animator::id("golpe"))); // consumed by the layer that used it
    EXPECT_NEAR(c.yaw(HumanBone::Head), -40.0f, 0.1f);
    EXPECT_NEAR(c.yaw(HumanBone::Hips), 40.0f, 0.1f);
    // Ids the controller does not know are ignored.
    c.an->setFloat(Animator::id("nada"), 3.0f);
    EXPECT_EQ(c.an->getFloat(Animator::id("nada")), 0.0f);
}

TEST(Animador, ElAmortiguadoNoDependeDelPasoDeTiempo) {
    Cuerpo a, b;
    int id = Animator::id("lado");
    for (int i = 0; i < 10; ++i) a.an->setFloat(id, 1.0f, 0.12f, 0.01f);
    b.an->setFloat(id, 1.0f, 0.12f, 0.1f);
    EXPECT_NEAR(a.an->getFloat(id), b.an->getFloat(id), 1e-4f);
    EXPECT_NEAR(b.an->getFloat(id), 1.0f - std::exp(-0.1f / 0.12f), 1e-4f);
}

TEST(Ik, DosHuesosAlcanzanLaMetaConElCodoHaciaLaPistaYSinEstirarse) {
    struct Caso {
        vec3 meta;
        bool alcanzable;
    };
    const Caso casos[] = {{{0.3f, -0.2f, 0.3f}, true},
                          {{0.1f, 0.3f, 0.2f}, true},
                          {{0.0f, 0.0f, 0.5f}, true},
                          {{2.0f, 0.0f, 0.0f}, false}};
    for (const Caso& k : casos) {
        Object& a = Scene::create("a");
        Object& b = Scene::create("b");
        Object& c = Scene::create("c");
        b.transform().setParent(&a.transform(), false);
        c.transform().setParent(&b.transform(), false);
        b.transform().setLocalPosition({0.3f, 0, 0});
        c.transform().setLocalPosition({0.28f, 0, 0});
        vec3 pista(0.0f, -1.0f, 0.0f);
        quat giro = math::angleAxis(30.0f, math::kRight);
        ik::twoBone(a.transform(), b.transform(), c.transform(), k.meta, 1.0f, giro, 1.0f, pista, 1.0f);
        if (k.alcanzable) {
            EXPECT_LT(glm::length(c.transform().position() - k.meta), 1e-3f) << k.meta.x << "," << k.meta.y;
            // The elbow lies on the hint's side of the shoulder-goal line.
            vec3 eje = glm::normalize(k.meta);
            vec3 codo = math::projectOnPlane(b.transform().position(), eje);
            EXPECT_GT(glm::dot(codo, math::projectOnPlane(pista, eje)), 0.0f);
        } else {
            EXPECT_NEAR(glm::length(c.transform().position()), 0.58f, 1e-3f);
            EXPECT_GT(glm::dot(glm::normalize(c.transform().position()), glm::normalize(k.meta)), 0.999f);
        }
        EXPECT_NEAR(glm::length(b.transform().position() - a.transform().position()), 0.3f, 1e-4f);
        EXPECT_NEAR(glm::length(c.transform().position() - b.transform().position()), 0.28f, 1e-4f);
        EXPECT_LT(math::angle(c.transform().rotation(), giro), 0.1f);
        Scene::destroy(a);
        Scene::flushDestroys();
    }
}

TEST(Ik, MirarRepartePorLaCadenaYRespetaElLimite) {
    Object& s = Scene::create("s");
    Object& h = Scene::create("h");
    h.transform().setParent(&s.transform(), false);
    h.transform().setLocalPosition({0, 0.5f, 0});
    Transform* cadena[2] = {&s.transform(), &h.transform()};
    float reparto[2] = {0.5f, 1.0f};
    vec3 meta = h.transform().position() + vec3(10.0f, 0.0f, 10.0f); // 45 degrees to the right
    ik::lookAt(cadena, reparto, math::kForward, meta, 180.0f);
    vec3 f = h.transform().rotation() * math::kForward;
    EXPECT_NEAR(math::angleBetween(f, meta - h.transform().position()), 0.0f, 1.5f);
    EXPECT_GT(math::angle(s.transform().rotation(), quat(1, 0, 0, 0)), 15.0f); // the spine took part
    // Limited to 20 degrees, it turns no further.
    s.transform().setRotation(quat(1, 0, 0, 0));
    h.transform().setLocalRotation(quat(1, 0, 0, 0));
    ik::lookAt(cadena, reparto, math::kForward, meta, 20.0f);
    EXPECT_NEAR(math::angleBetween(h.transform().rotation() * math::kForward, math::kForward), 20.0f, 1.0f);
    Scene::destroy(s);
    Scene::flushDestroys();
}

} // namespace
