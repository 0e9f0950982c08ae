// Empties the scene when the world tests end, while the engine's own statics are still alive.
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

namespace {

class Entorno : public ::testing::Environment {
public:
    void TearDown() override { Scene::reset(); }
};

const auto* const registrado = ::testing::AddGlobalTestEnvironment(new Entorno);

} // namespace
