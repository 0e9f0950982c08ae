/*
 * Checks the physics queries (ray, sphere sweep, line, ray-all and sphere overlap) against small
 * scenes whose right answers follow from plain geometry. Several tests run a table through one
 * loop: a row gives the query and the expected object or distance, and the loop body casts and
 * then checks the Hit it got back. The scene and the physics world are global state that the
 * fixture empties before each test; loops that build a new object per row reset the scene
 * themselves. Later tests cover moving, scaling and hiding colliders, the collider shapes, refused
 * input and the world's shutdown.
 */
#include "physics_fixture.h"

#include "platform/app/App.h"
#include "platform/scene/Object.h"

#include <algorithm>

namespace {

using QueriesTest = PhysicsTest;

enum class Kind { Ray, Sphere, Line };

// One row of the query table, filled by position, so the order of the fields matters. The radius
// is read for spheres alone, and a line ignores maxDistance because its end point already limits
// it. An expected miss is written as "(none)", and then the distance is not compared.
struct QueryCase {
    const char* name;
    Kind kind;
    vec3 origin;
    vec3 towards; // direction for rays and spheres, end point for lines
    float radius;
    float maxDistance;
    LayerMask mask;
    Triggers triggers;
    const char* expect; // object name, or "(none)"
    float distance;
};

// Along +z from the origin: a layer-2 box, a trigger, a near box, a far box on layer 9, and a box off to the
// side that only a wide sphere reaches.
void buildRow() {
    // Each box is 1 m wide, so its near face lies half a metre before its centre: the box at z = 6
    // is met at 5.5 from z = 0. The expected distances come from this, and moving a box changes
    // several of them.
    PhysicsTest::box("layer2", {0, 1, 2}, vec3(1), Layers::kIgnoreRaycast);
    PhysicsTest::box("trigger", {0, 1, 4}, vec3(1)).get<BoxCollider>()->setTrigger(true);
    PhysicsTest::box("near", {0, 1, 6}, vec3(1));
    PhysicsTest::box("far", {0, 1, 10}, vec3(1), 9);
    PhysicsTest::box("side", {1.5f, 1, 10}, vec3(1));
}

TEST_F(QueriesTest, QueriesReportTheNearestColliderTheirMaskAndTriggerOptionAllow) {
    buildRow();
    const LayerMask def = Layers::kDefaultQuery;
    const QueryCase cases[] = {
        {"layer 2 is skipped, the trigger is hit",
         Kind::Ray,
         {0, 1, 0},
         {0, 0, 1},
         0,
         50,
         def,
         Triggers::Include,
         "trigger",
         3.5f},
        {"ignoring triggers reaches the near box",
         Kind::Ray,
         {0, 1, 0},
         {0, 0, 1},
         0,
         50,
         def,
         Triggers::Ignore,
         "near",
         5.5f},
        {"a mask naming layer 2 hits it",
         Kind::Ray,
         {0, 1, 0},
         {0, 0, 1},
         0,
         50,
         Layers::kAll,
         Triggers::Include,
         "layer2",
         1.5f},
        {"a mask of layer 9 only",
         Kind::Ray,
         {0, 1, 0},
         {0, 0, 1},
         0,
         50,
         Layers::bit(9),
         Triggers::Include,
         "far",
         9.5f},
        {"too short for the far box",
         Kind::Ray,
         {0, 1, 0},
         {0, 0, 1},
         0,
         9,
         Layers::bit(9),
         Triggers::Include,
         "(none)",
         0},
        {"an empty mask hits nothing", Kind::Ray, {0, 1, 0}, {0, 0, 1}, 0, 50, 0, Triggers::Include, "(none)", 0},
        {"a ray starting inside a box skips it",
         Kind::Ray,
         {0, 1, 6},
         {0, 0, 1},
         0,
         50,
         def,
         Triggers::Ignore,
         "far",
         3.5f},
        {"a ray starting inside a trigger skips it",
         Kind::Ray,
         {0, 1, 4},
         {0, 0, 1},
         0,
         50,
         def,
         Triggers::Include,
         "near",
         1.5f},
        {"a direction need not be unit length",
         Kind::Ray,
         {0, 1, 0},
         {0, 0, 7},
         0,
         50,
         def,
         Triggers::Ignore,
         "near",
         5.5f},
        {"the thin ray passes the side box",
         Kind::Ray,
         {0, 1, 7},
         {0, 0, 1},
         0,
         50,
         Layers::bit(0),
         Triggers::Ignore,
         "(none)",
         0},
        // The box's edge is rounded by Bullet's 4 cm collision margin: 1.837 m for a sharp one.
        {"the wide sphere touches the side box",
         Kind::Sphere,
         {0, 1, 7},
         {0, 0, 1},
         1.2f,
         50,
         Layers::bit(0),
         Triggers::Ignore,
         "side",
         1.865f},
        {"a sphere starting in a box skips it",
         Kind::Sphere,
         {0, 1, 6.9f},
         {0, 0, 1},
         0.5f,
         50,
         def,
         Triggers::Ignore,
         "far",
         2.1f},
        {"a sphere sweep stops at the trigger",
         Kind::Sphere,
         {0, 1, 0},
         {0, 0, 1},
         0.3f,
         50,
         def,
         Triggers::Include,
         "trigger",
         3.2f},
        {"a line ending short of the near box",
         Kind::Line,
         {0, 1, 0},
         {0, 1, 5},
         0,
         0,
         def,
         Triggers::Ignore,
         "(none)",
         0},
        {"a line reaching the near box", Kind::Line, {0, 1, 0}, {0, 1, 6}, 0, 0, def, Triggers::Ignore, "near", 5.5f},
        {"a line backwards hits the far side",
         Kind::Line,
         {0, 1, 12},
         {0, 1, 0},
         0,
         0,
         def,
         Triggers::Ignore,
         "far",
         1.5f},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Hit hit;
        bool found = false;
        switch (c.kind) {
        case Kind::Ray:
            found = Physics::raycast(c.origin, c.towards, c.maxDistance, hit, c.mask, c.triggers);
            break;
        case Kind::Sphere:
            found = Physics::sphereCast(c.origin, c.radius, c.towards, c.maxDistance, hit, c.mask, c.triggers);
            break;
        case Kind::Line:
            found = Physics::linecast(c.origin, c.towards, hit, c.mask, c.triggers);
            break;
        }
        EXPECT_EQ(hitName(found, hit), c.expect);
        if (!found) continue;
        // A sphere's distance is what its centre travels, so the radius comes off: from z = 6.9 to
        // the far box's face at 9.5 is 2.6, less 0.5 gives 2.1.
        EXPECT_NEAR(hit.distance, c.distance, 0.01f);
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(&hit.collider->object(), hit.object);
        // Box faces met head on face back along the query.
        vec3 dir = c.kind == Kind::Line ? glm::normalize(c.towards - c.origin) : glm::normalize(c.towards);
        // A sphere can touch an edge, as in the side box row, and then its normal need not oppose
        // the sweep; its contact point is also not where its centre stops. These checks therefore
        // hold for rays and lines alone.
        if (c.kind != Kind::Sphere) {
            EXPECT_NEAR(glm::dot(hit.normal, dir), -1.0f, 1e-3f);
            EXPECT_NEAR(glm::distance(hit.point, c.origin + dir * hit.distance), 0.0f, 1e-3f);
        }
        if (c.kind != Kind::Sphere) {
            // Repeats the query as a line to just past the hit and to just short of it. A
            // centimetre either way must turn a hit into a miss, which ties linecast to the
            // reported distance: for 5.5 the two lines are 5.51 and 5.49 long.
            EXPECT_TRUE(Physics::linecast(c.origin, c.origin + dir * (hit.distance + 0.01f), c.mask, c.triggers));
            EXPECT_FALSE(Physics::linecast(c.origin, c.origin + dir * (hit.distance - 0.01f), c.mask, c.triggers));
        }
    }
}

TEST_F(QueriesTest, RaycastAllListsEveryColliderNearestFirstAndOverlapFindsEachOnce) {
    buildRow();
    // Starts a metre behind the origin, so the front faces lie at 2.5, 4.5, 6.5 and 10.5. The side
    // box spans x = 1 to 2 and is missed because the ray has no width.
    std::vector<Hit> all = Physics::raycastAll({0, 1, -1}, {0, 0, 1}, 50, Layers::kAll);
    std::vector<std::string> names;
    for (const Hit& h : all) names.push_back(h.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"layer2", "trigger", "near", "far"}));
    for (size_t i = 1; i < all.size(); i++) EXPECT_LT(all[i - 1].distance, all[i].distance);

    struct OverlapCase {
        LayerMask mask;
        Triggers triggers;
        std::vector<std::string> expect;
    };
    // The sphere at z = 4 with radius 2 covers z = 2 to 6. That reaches into the layer2 box (1.5
    // to 2.5) and the near box (5.5 to 6.5) but stops well short of the boxes at z = 10, so the
    // row asking for layer 9 expects nothing.
    const OverlapCase cases[] = {
        {Layers::kDefaultQuery, Triggers::Include, {"near", "trigger"}},
        {Layers::kDefaultQuery, Triggers::Ignore, {"near"}},
        {Layers::kAll, Triggers::Include, {"layer2", "near", "trigger"}},
        {Layers::bit(9), Triggers::Include, {}},
    };
    for (const OverlapCase& c : cases) {
        std::vector<std::string> found;
        for (Collider* col : Physics::overlapSphere({0, 1, 4}, 2.0f, c.mask, c.triggers))
            found.push_back(col->object().name());
        // The comparison is not about order, so the names are sorted to match the table. Sorting
        // keeps duplicates, so a collider reported twice still fails.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expect) << "mask " << c.mask;
    }
    // A sphere wholly inside a box overlaps it.
    ASSERT_EQ(Physics::overlapSphere({0, 1, 6}, 0.1f).size(), 1u);
}

TEST_F(QueriesTest, InactiveDisabledAndDestroyedCollidersAreNeverHit) {
    // A way to take the target out of the queries and, where it can be undone, to bring it back. A
    // null show marks the rows that destroy something, which have no way back.
    struct Case {
        const char* name;
        void (*hide)(Object& o);
        void (*show)(Object& o);
    };
    const Case cases[] = {
        {"object inactive", [](Object& o) { o.setActive(false); }, [](Object& o) { o.setActive(true); }},
        {"parent inactive", [](Object& o) { o.transform().parent()->object().setActive(false); },
         [](Object& o) { o.transform().parent()->object().setActive(true); }},
        {"collider disabled", [](Object& o) { o.get<BoxCollider>()->setEnabled(false); },
         [](Object& o) { o.get<BoxCollider>()->setEnabled(true); }},
        {"disabled as a plain component",
         [](Object& o) { static_cast<Component*>(o.get<BoxCollider>())->setEnabled(false); },
         [](Object& o) { static_cast<Component*>(o.get<BoxCollider>())->setEnabled(true); }},
        {"object destroyed", [](Object& o) { Scene::destroy(o); }, nullptr},
        {"collider destroyed", [](Object& o) { Scene::destroy(*o.get<BoxCollider>()); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene::reset();
        Object& parent = Scene::create("parent");
        Object& o = box("target", {0, 0, 0}, vec3(1));
        o.transform().setParent(&parent.transform());
        Hit hit;
        ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));

        c.hide(o);
        Scene::flushDestroys();
        // The hiding must show at once, before a step has run. The same ray after a frame then
        // checks that stepping the world does not put the collider back.
        EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
        EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, 0.2f).empty());
        frames(1);
        EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
        if (!c.show) continue;
        c.show(o);
        frames(1);
        EXPECT_EQ(hitName(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit), hit), "target");
    }
}

TEST_F(QueriesTest, CollidersFollowTheirObjectsPositionRotationAndScale) {
    // Placed after the collider was added, in the same frame: hit at once.
    Object& o = Scene::create("mover");
    o.add<BoxCollider>(vec3(1));
    o.transform().setPosition({5, 0, 0});
    Hit hit;
    ASSERT_TRUE(Physics::raycast({5, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);

    // Moved later: the world has it after the next step.
    frames(1);
    o.transform().setPosition({-5, 0, 0});
    frames(1);
    EXPECT_FALSE(Physics::raycast({5, 5, 0}, {0, -1, 0}, 10, hit));
    ASSERT_TRUE(Physics::raycast({-5, 5, 0}, {0, -1, 0}, 10, hit));

    // Scaled, through its parent too.
    Object& parent = Scene::create("parent");
    parent.transform().setLocalScale({1, 4, 1});
    o.transform().setParent(&parent.transform(), false);
    o.transform().setLocalPosition({0, 0, 0});
    o.transform().setLocalScale({2, 1, 1});
    // Parent scale (1, 4, 1) times local scale (2, 1, 1) makes the unit box 2 by 4 by 1. Its left
    // face is then at x = -1, 4 m from the ray's start at -5, and its top at y = 2. The sync hands
    // the change to the world without a step.
    Physics::syncTransforms();
    ASSERT_TRUE(Physics::raycast({-5, 0, 0}, {1, 0, 0}, 10, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);

    // Turned 45 degrees: the ray meets an edge.
    parent.transform().setLocalScale(vec3(1));
    o.transform().setLocalScale(vec3(1));
    o.transform().setRotation(math::euler(0, 45, 0));
    Physics::syncTransforms();
    ASSERT_TRUE(Physics::raycast({-5, 0, 0}, {1, 0, 0}, 10, hit));
    // Half the diagonal of a unit square is 0.70711, so the edge stands that much nearer than the
    // centre. The bounds below grow to the whole diagonal, 1.41421, in x, while the height stays 1
    // because the turn is about y.
    EXPECT_NEAR(hit.distance, 5.0f - 0.70711f, 1e-3f);
    Aabb b = o.get<BoxCollider>()->bounds();
    EXPECT_NEAR(b.size().x, 1.41421f, 1e-3f);
    EXPECT_NEAR(b.size().y, 1.0f, 1e-3f);

    // A centre offset moves the shape within the object.
    o.get<BoxCollider>()->setCenter({0, 3, 0});
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
}

TEST_F(QueriesTest, UnitPrimitiveCollidersMatchTheRenderersShapes) {
    struct Case {
        const char* name;
        void (*add)(Object& o);
        vec3 origin;
        vec3 dir;
        float distance; // to the surface
    };
    // A distance of -1 marks a ray that must miss. The capsule and the cylinder reach up to y = 1,
    // so a ray from y = 5 travels 4; the plane reaches 5 from its centre, so x = 4.9 hits and 5.1
    // misses. The sphere corner ray runs 0.636 from the axis, outside the radius of 0.5 but inside
    // a cube's outline, so a box in the sphere's place would be caught.
    const Case cases[] = {
        {"cube side", [](Object& o) { PrimitiveColliders::addCube(o); }, {-5, 0, 0}, {1, 0, 0}, 4.5f},
        {"cube top", [](Object& o) { PrimitiveColliders::addCube(o); }, {0, 5, 0}, {0, -1, 0}, 4.5f},
        {"sphere side", [](Object& o) { PrimitiveColliders::addSphere(o); }, {-5, 0, 0}, {1, 0, 0}, 4.5f},
        {"sphere corner misses",
         [](Object& o) { PrimitiveColliders::addSphere(o); },
         {-5, 0.45f, 0.45f},
         {1, 0, 0},
         -1},
        {"capsule side", [](Object& o) { PrimitiveColliders::addCapsule(o); }, {-5, 0, 0}, {1, 0, 0}, 4.5f},
        {"capsule top", [](Object& o) { PrimitiveColliders::addCapsule(o); }, {0, 5, 0}, {0, -1, 0}, 4.0f},
        {"cylinder top", [](Object& o) { PrimitiveColliders::addCylinder(o); }, {0, 5, 0}, {0, -1, 0}, 4.0f},
        {"plane from above", [](Object& o) { PrimitiveColliders::addPlane(o); }, {4.9f, 5, 4.9f}, {0, -1, 0}, 5.0f},
        {"plane from below", [](Object& o) { PrimitiveColliders::addPlane(o); }, {-4.9f, -5, 0}, {0, 1, 0}, 5.0f},
        {"plane edge misses", [](Object& o) { PrimitiveColliders::addPlane(o); }, {5.1f, 5, 0}, {0, -1, 0}, -1},
        {"quad from the front", [](Object& o) { PrimitiveColliders::addQuad(o); }, {0.4f, 0.4f, -5}, {0, 0, 1}, 5.0f},
        {"quad from the back", [](Object& o) { PrimitiveColliders::addQuad(o); }, {-0.4f, 0, 5}, {0, 0, -1}, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene::reset();
        Object& o = Scene::create("primitive");
        c.add(o);
        Hit hit;
        bool found = Physics::raycast(c.origin, c.dir, 20, hit);
        EXPECT_EQ(found, c.distance >= 0);
        if (found) {
            EXPECT_NEAR(hit.distance, c.distance, 3e-3f);
        }
    }
}

TEST_F(QueriesTest, HeightfieldSamplesSitAtTheirCornersAndCellsSplitAlongTheirRisingDiagonal) {
    // 3 x 3 samples 2 m apart with the grid's corner at (10, 0, 20); only sample (1, 1) is raised.
    Object& o = Scene::create("terrain");
    o.transform().setPosition({10, 0, 20});
    auto& field = o.add<HeightfieldCollider>();
    ASSERT_TRUE(field.setHeights(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0}, {2, 2}));
    struct Case {
        float u, v; // in cells from the corner
        float height;
    };
    // Each cell is cut by the diagonal joining its (1, 0) and (0, 1) corners. In cell (0, 0) the
    // half nearer the raised corner has height 2 * (u + v - 1), so (0.75, 0.6) gives 0.7. In cell
    // (1, 1) the height falls from the raised corner as 2 * (1 - u - v), counted from that cell's
    // own corner, so (1.2, 1.2) gives 2 * 0.6 = 1.2. Cutting along the other diagonal would change
    // the height in each row but the first.
    const Case cases[] = {
        {1, 1, 2},                            // the raised sample
        {0.25f, 0.25f, 0},                    // cell (0,0): the triangle away from the raised corner is flat
        {0.75f, 0.6f, 0.7f}, {1.5f, 1.5f, 0}, // cell (1,1): its raised corner shares the flat triangle's diagonal
        {1.2f, 1.2f, 1.2f},  {1.99f, 1.99f, 0},
    };
    for (const Case& c : cases) {
        Hit hit;
        vec3 top{10 + 2 * c.u, 10, 20 + 2 * c.v};
        ASSERT_TRUE(Physics::raycast(top, {0, -1, 0}, 20, hit)) << c.u << "," << c.v;
        EXPECT_NEAR(hit.point.y, c.height, 1e-3f) << c.u << "," << c.v;
        EXPECT_GT(hit.normal.y, 0.0f);
        EXPECT_EQ(hit.collider, &field);
    }
    Hit hit;
    EXPECT_FALSE(Physics::raycast({10.5f, -5, 20.5f}, {0, 1, 0}, 20, hit)) << "terrain is solid from above only";
    EXPECT_FALSE(Physics::raycast({9.9f, 10, 20}, {0, -1, 0}, 20, hit)) << "outside the grid";

    // Bad grids leave the collider empty rather than half built.
    struct Bad {
        int columns, rows;
        std::vector<float> heights;
        vec2 cell;
    };
    const Bad bad[] = {
        {1, 3, {0, 0, 0}, {1, 1}},
        {3, 3, {0, 0, 0, 0}, {1, 1}},
        {2, 2, {0, 0, 0, 0}, {0, 1}},
        {2, 2, {0, std::nanf(""), 0, 0}, {1, 1}},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(field.setHeights(b.columns, b.rows, b.heights, b.cell));
        // This is the spot of the raised sample. The first row runs while the good grid is still
        // loaded, so its miss shows that a refused setHeights drops the old heights too.
        EXPECT_FALSE(Physics::raycast({12, 10, 22}, {0, -1, 0}, 20, hit));
    }
}

TEST_F(QueriesTest, MeshCollidersShareTheirTrianglesAndRejectBadArrays) {
    // One triangle facing up (clockwise seen from above), shared by two scaled colliders.
    const vec3 positions[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    const uint32_t indices[] = {0, 1, 2};
    std::shared_ptr<CollisionMesh> mesh = CollisionMesh::create(positions, indices);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->triangleCount(), 1u);

    Object& a = Scene::create("a");
    a.add<MeshCollider>(mesh);
    Object& b = Scene::create("b");
    b.transform().setPosition({10, 1, 0});
    b.transform().setLocalScale({4, 1, 4});
    b.add<MeshCollider>(mesh);

    Hit hit;
    EXPECT_EQ(hitName(Physics::raycast({0.2f, 5, 0.2f}, {0, -1, 0}, 10, hit), hit), "a");
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(Physics::raycast({0.2f, -5, 0.2f}, {0, 1, 0}, 10, hit)) << "back face";
    EXPECT_FALSE(Physics::raycast({0.8f, 5, 0.8f}, {0, -1, 0}, 10, hit)) << "beyond the hypotenuse";
    // In b's own space this point is (0.5, 0.25), since (12 - 10) / 4 = 0.5 and 1 / 4 = 0.25. The
    // sum is below 1, so it lies inside the triangle; without the scale the ray would miss.
    EXPECT_EQ(hitName(Physics::raycast({12, 5, 1}, {0, -1, 0}, 10, hit), hit), "b");
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

    const uint32_t outOfRange[] = {0, 1, 3};
    const uint32_t partial[] = {0, 1};
    EXPECT_EQ(CollisionMesh::create(positions, outOfRange), nullptr);
    EXPECT_EQ(CollisionMesh::create(positions, partial), nullptr);
    EXPECT_FALSE(a.get<MeshCollider>()->setMesh(positions, outOfRange));
    // The same ray hit a earlier in the test, so this shows that a refused setMesh leaves the
    // collider without triangles, not with its old ones.
    EXPECT_FALSE(Physics::raycast({0.2f, 5, 0.2f}, {0, -1, 0}, 10, hit));
}

TEST_F(QueriesTest, BadQueryArgumentsFindNothing) {
    // The floor lies 1 m under the queries' start, so a downward ray with good arguments would hit
    // it; the misses come from the bad argument, not from empty space.
    floor();
    Hit hit;
    EXPECT_FALSE(Physics::raycast({0, 1, 0}, {0, 0, 0}, 10, hit));
    EXPECT_FALSE(Physics::raycast({0, 1, 0}, {0, -1, 0}, -1, hit));
    EXPECT_FALSE(Physics::raycast({0, std::nanf(""), 0}, {0, -1, 0}, 10, hit));
    EXPECT_FALSE(Physics::sphereCast({0, 1, 0}, 0.0f, {0, -1, 0}, 10, hit));
    EXPECT_FALSE(Physics::linecast({0, 1, 0}, {0, 1, 0}, hit));
    EXPECT_TRUE(Physics::overlapSphere({0, 1, 0}, -1.0f).empty());
    // An endless ray is cut to a long one, not refused.
    EXPECT_TRUE(Physics::raycast({0, 1, 0}, {0, -1, 0}, INFINITY, hit));
}

TEST_F(QueriesTest, InstallHooksTheFrameLoopAndTearsTheWorldDownAtShutdown) {
    App::hooks() = App::Hooks{};
    int previousShutdowns = 0;
    // Stands for a handler that was there before physics. The count shows that install keeps it in
    // the chain and does not simply replace it.
    App::hooks().shutdown = [&previousShutdowns] { previousShutdowns++; };
    Physics::install();
    Physics::install(); // a second call changes nothing
    ASSERT_TRUE(App::hooks().physicsStep);

    floor();
    Object& ball = Scene::create("ball");
    ball.transform().setPosition({0, 5, 0});
    ball.add<SphereCollider>(0.5f);
    ball.add<RigidBody>();
    for (int i = 0; i < 30; i++) App::hooks().physicsStep(kDt);
    EXPECT_LT(ball.transform().position().y, 4.0f);

    App::hooks().shutdown();
    EXPECT_EQ(previousShutdowns, 1);
    // The components outlive the world; they come back when physics is used again, or go quietly.
    Hit hit;
    // Cast at x = 3, clear of the ball at x = 0, so the floor is the first thing below. The query
    // itself is enough to bring the world back after the shutdown.
    EXPECT_EQ(hitName(Physics::raycast({3, 5, 0}, {0, -1, 0}, 10, hit), hit), "floor");
    float y = ball.transform().position().y;
    for (int i = 0; i < 10; i++) App::hooks().physicsStep(kDt);
    EXPECT_LT(ball.transform().position().y, y) << "the body is simulated again";
    App::hooks().shutdown();
    Scene::reset();
    // The hooks are global and the fixture does not clear them. The shutdown lambda holds a
    // reference to a local of this test, so it must not outlive the test body.
    App::hooks() = App::Hooks{};
}

} // namespace
