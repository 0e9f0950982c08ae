// Shared set-up for the physics tests: an empty scene and world per test, and small builders.
#pragma once

#include "platform/physics/CharacterController.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <string>

class PhysicsTest : public ::testing::Test {
public:
    static constexpr float kDt = 1.0f / 60.0f;

protected:
    void SetUp() override {
        Scene::reset();
        Physics::reset();
        Physics::setGravity(Physics::kDefaultGravity);
        Time::reset();
    }
    void TearDown() override {
        Scene::reset();
        Physics::reset();
    }

public:
    static Object& box(const std::string& name, vec3 position, vec3 size, int layer = 0,
                       quat rotation = quat(1.0f, 0.0f, 0.0f, 0.0f)) {
        Object& o = Scene::create(name);
        o.setLayer(layer);
        o.transform().setPositionAndRotation(position, rotation);
        o.add<BoxCollider>(size);
        return o;
    }

    // A flat floor whose top is at y = 0.
    static Object& floor() { return box("floor", {0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 60.0f}); }

    // Frames of the game loop: the clock advances, then the world steps.
    static void frames(int n) {
        for (int i = 0; i < n; i++) {
            Time::advance(kDt);
            Physics::step(kDt);
        }
    }

    static std::string hitName(bool hit, const Hit& h) { return hit && h.object ? h.object->name() : "(none)"; }
};
