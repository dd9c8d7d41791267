// Building a level from a fixture scene written like the level files: one object of every definition
// plus cases that exercise rotation, transparency and box kinds, on the headless engine.
#include "Core/GameContext.h"
#include "Levels/LevelData.h"
#include "Levels/LevelLoader.h"

#include "Support/GameTestSupport.h"

#include "mire/model/ModelFactory.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VelaTest;
using namespace Vela::Literals;

namespace
{
    // This is written as the fixture's first main level, which the loader registers as level_0.
    constexpr const char* FIRST_LEVEL = "levels/Main Levels/Level 0 Tutorial";

    // A level mesh with its own collider size term (5, 7), offset (1, 2) and the given placement.
    FixtureObject PlacedMesh(Vela::Vector3<float> aRotation, Vela::Vector3<float> aScale, bool aTransparent = false)
    {
        FixtureObject mesh;
        mesh.definition = "SM_Level_Mesh";
        // The fixed placement (100, 50) is what the centre and translation checks add to.
        mesh.translation = { 100.0f, 50.0f, 0.0f };
        mesh.rotation = aRotation;
        mesh.scale = aScale;
        mesh.properties = { FixtureProperty("Model", "Model", FixtureModel(FIXTURE_MODEL, aTransparent)),
                            FixtureProperty("Collider", "Collider - Box", FixtureBox({ 1, 2 }, { 5, 7 })) };
        return mesh;
    }

    FixtureObject BoxOfType(int aBoxType)
    {
        FixtureObject box;
        box.definition = "Interactable_Box_Snail";
        // The loader reads BoxType as light for 1 and heavy for any other value.
        box.properties = { FixtureProperty("BoxType", "Int", aBoxType) };
        return box;
    }

    // Finds the record whose collider has these half extents; null when there is none.
    const StaticMeshRecord* WithHalfExtents(const std::vector<StaticMeshRecord>& someMeshes, float aHalfWidth, float aHalfHeight)
    {
        for (const StaticMeshRecord& mesh : someMeshes)
        {
            // Both half extents must match within 1e-3, and the first match wins.
            if (std::abs(mesh.collider.halfWidth - aHalfWidth) < 1e-3f && std::abs(mesh.collider.halfHeight - aHalfHeight) < 1e-3f)
            {
                return &mesh;
            }
        }
        return nullptr;
    }

    class LevelBuilderTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The builder's tests build one level of chosen objects; level 1 is not there.
            LevelLoader::SetMainLevelCheckForTesting(false);
            ASSERT_TRUE(myEngine.IsStarted());
            std::shared_ptr<Vela::Model> cube = Vela::ModelFactory::GetInstance().GetModel(FIXTURE_MODEL);
            ASSERT_NE(cube, nullptr);
            // The first mesh's bounds are the reference for the expected collider extents and
            // centres.
            myExtents = cube->GetMeshes().front().myBounds.myHalfExtents;
            myCentre = cube->GetMeshes().front().myBounds.myCentre;
        }

        // The check is global loader state, so it is restored for tests outside this fixture.
        void TearDown() override { LevelLoader::SetMainLevelCheckForTesting(true); }

        // Builds FIRST_LEVEL through the loader, which loads it at construction.
        LevelData& Build(const std::vector<FixtureObject>& someObjects)
        {
            WriteFixtureLevel(myRoot.Path(), FIRST_LEVEL, someObjects);
            // A fresh loader replaces any earlier one and loads the written level in its
            // constructor.
            myLoader = std::make_unique<LevelLoader>(&myContext, nullptr);
            LevelData* level = myLoader->FindLevel("level_0"_sid);
            EXPECT_NE(level, nullptr);
            return *level;
        }

        TempDirectory myRoot;
        // Members initialise in declaration order. This line runs after myRoot exists and before
        // myEngine starts on that root, so the definitions and the model are already on disk; the
        // comma expression just yields true.
        bool myFixtureWritten = (WriteEveryKindDefinitions(myRoot.Path()), PlaceFixtureModel(myRoot.Path()), true);
        HeadlessGameEngine myEngine{ myRoot.Path() };
        GameContext myContext;
        std::unique_ptr<LevelLoader> myLoader;
        Vela::Vector3<float> myExtents;
        Vela::Vector3<float> myCentre;
    };
}

TEST_F(LevelBuilderTest, OneObjectOfEveryDefinitionFillsEveryListWithItsColliderType)
{
    // The list holds one object per definition, plus a transparent mesh, two extra boxes, and one
    // object with an unknown definition.
    std::vector<FixtureObject> objects = EveryKindObjects();
    objects.push_back(PlacedMesh({ 0, 0, 0 }, { 1, 1, 1 }, true));
    objects.push_back(BoxOfType(0));
    objects.push_back(BoxOfType(3));
    FixtureObject unknown; // no definition and no model: dropped
    unknown.definition = "NoSuchDefinition";
    objects.push_back(unknown);
    LevelData& level = Build(objects);

    EXPECT_EQ(level.opaqueMeshes.size(), 1u);
    EXPECT_EQ(level.transparentMeshes.size(), 1u);
    EXPECT_EQ(level.grassMeshes.size(), 1u);
    EXPECT_EQ(level.stairs.size(), 1u);
    // The two floors are one breakable and one scripted-event floor, as the loop below checks.
    EXPECT_EQ(level.floors.size(), 2u);
    EXPECT_EQ(level.enemyTemplates.size(), 2u);
    // The three boxes are one from the every-kind set plus types 0 and 3.
    EXPECT_EQ(level.boxes.size(), 3u);
    EXPECT_EQ(level.cameraColliders.size(), 1u);
    EXPECT_EQ(level.orbs.size(), 1u);
    EXPECT_EQ(level.sockets.size(), 1u);
    EXPECT_EQ(level.endTriggers.size(), 1u);
    EXPECT_EQ(level.deathBoxes.size(), 1u);
    EXPECT_EQ(level.checkPoints.size(), 1u);

    // Meshes: level geometry blocks sight; a transparent model goes to its own list, collider and all.
    EXPECT_EQ(level.opaqueMeshes[0].collider.type, ColliderType::Level);
    EXPECT_TRUE(level.opaqueMeshes[0].collider.blocksSight);
    EXPECT_TRUE(level.opaqueMeshes[0].hasCollider);
    EXPECT_NE(level.opaqueMeshes[0].model.GetModel(), nullptr);
    EXPECT_TRUE(level.transparentMeshes[0].transparent);
    EXPECT_TRUE(level.transparentMeshes[0].hasCollider);
    EXPECT_EQ(level.grassMeshes[0].collider.type, ColliderType::Grass);
    EXPECT_EQ(level.stairs[0].name, "Stair"_sid);
    EXPECT_TRUE(level.stairs[0].effect);

    // Floors own heap colliders; the second model is the broken floor.
    for (const FloorRecord& floor : level.floors)
    {
        ASSERT_NE(floor.collider, nullptr);
        EXPECT_TRUE(floor.collider->type == ColliderType::BreakableFloor || floor.collider->type == ColliderType::ScriptedEventFloor);
        EXPECT_NE(floor.brokenModel.GetModel(), nullptr);
    }
    EXPECT_NE(level.floors[0].collider->type, level.floors[1].collider->type);

    // Boxes: 1 is light, any other value heavy.
    int light = 0;
    int heavy = 0;
    for (const BoxRecord& box : level.boxes)
    {
        const bool isLight = box.boxType == 1;
        EXPECT_EQ(box.collider.type, isLight ? ColliderType::Box : ColliderType::HeavyBox);
        EXPECT_TRUE(box.collider.blocksSight);
        (isLight ? light : heavy) += 1;
    }
    EXPECT_EQ(light, 1);
    // Types 0 and 3 are heavy, so the every-kind box must be the single light one.
    EXPECT_EQ(heavy, 2);

    EXPECT_EQ(level.cameraColliders[0].GetCollider().type, ColliderType::CameraZone);
    EXPECT_TRUE(level.cameraColliders[0].GetCollider().isTrigger);
    EXPECT_FLOAT_EQ(level.cameraColliders[0].GetOffset().z, -900.0f);
    EXPECT_EQ(level.orbs[0].GetCollider().type, ColliderType::Orb);
    EXPECT_EQ(level.sockets[0].GetCollider().type, ColliderType::Trigger);
    EXPECT_EQ(level.endTriggers[0].GetCollider().type, ColliderType::Trigger);
    // The exit leads to the next level's key, level_1.
    EXPECT_EQ(level.endTriggers[0].GetNextScene(), "level_1"_sid);
    EXPECT_EQ(level.deathBoxes[0].type, ColliderType::DeathBox);
    EXPECT_TRUE(level.deathBoxes[0].isTrigger);
    EXPECT_EQ(level.checkPoints[0].type, ColliderType::CheckPoint);
    EXPECT_TRUE(level.checkPoints[0].isTrigger);

    // Enemies keep their parameters and clips in the definition's (name) order.
    for (EnemyTemplate& enemy : level.enemyTemplates)
    {
        EXPECT_EQ(enemy.collider.type, ColliderType::Level);
        if (enemy.kind == "glomp"_sid)
        {
            // Parameters keep the definition's order. The clips follow their names, so
            // Anim_Alarmed comes first and Anim_Walk last.
            EXPECT_EQ(enemy.parameters, (std::vector<float>{ 2.0f, 300.0f }));
            ASSERT_EQ(enemy.clips.size(), 3u);
            EXPECT_FALSE(enemy.clips[0].IsLooping()) << "Anim_Alarmed";
            EXPECT_TRUE(enemy.clips[2].IsLooping()) << "Anim_Walk";
        }
        else
        {
            EXPECT_EQ(enemy.kind, "eyecorn"_sid);
            EXPECT_EQ(enemy.parameters, (std::vector<float>{ 1.0f, 45.0f, 20.0f, 800.0f, 1.5f, 4.0f }));
            EXPECT_EQ(enemy.clips.size(), 4u);
        }
    }

    // The player's clips sit at their fixed indices with their loop flags.
    EXPECT_NE(level.player.model.GetModel(), nullptr);
    // The flags are read by fixed index, whatever order the clips have by name.
    EXPECT_TRUE(level.player.clips[PLAYER_CLIP_IDLE].IsLooping());
    EXPECT_FALSE(level.player.clips[PLAYER_CLIP_DEATH].IsLooping());
}

TEST_F(LevelBuilderTest, QuarterTurnsSwapTheColliderExtentsAndTheTransformFollowsThePlacement)
{
    const Vela::Vector3<float> scale{ 2.0f, 3.0f, 4.0f };
    // The four placements are turns of +90 and -90 about z, 180 about z, and 90 about x, all with
    // scale (2, 3, 4).
    LevelData& level = Build({ PlacedMesh({ 0, 0, 90 }, scale), PlacedMesh({ 0, 0, -90 }, scale), PlacedMesh({ 0, 0, 180 }, scale),
                               PlacedMesh({ 90, 0, 0 }, scale) });
    ASSERT_EQ(level.opaqueMeshes.size(), 4u);

    // By hand: width = ex * sx, height = ey * sy, depth = ez * sz, plus the size term (5, 7).
    const float width = myExtents.x * scale.x;
    const float height = myExtents.y * scale.y;
    const float depth = myExtents.z * scale.z;
    int swapped = 0;
    for (const StaticMeshRecord& mesh : level.opaqueMeshes)
    {
        // Wrapping one record in a list tests it alone. A z quarter turn expects half extents (ey
        // × 3 + 5, ex × 2 + 7): the size term is added after the swap, so x still gets 5 and y
        // gets 7.
        swapped += WithHalfExtents({ mesh }, height + 5.0f, width + 7.0f) != nullptr;
    }
    EXPECT_EQ(swapped, 2) << "a quarter turn either way about z swaps width and height";
    // A half turn keeps the extents as (ex × 2 + 5, ey × 3 + 7).
    const StaticMeshRecord* halfTurn = WithHalfExtents(level.opaqueMeshes, width + 5.0f, height + 7.0f);
    ASSERT_NE(halfTurn, nullptr) << "a half turn keeps them";
    // A turn about x puts the depth in place of the height: (ex × 2 + 5, ez × 4 + 7).
    EXPECT_NE(WithHalfExtents(level.opaqueMeshes, width + 5.0f, depth + 7.0f), nullptr) << "a quarter turn about x shows the depth";

    // Centre: the model's centre plus the placement plus the offset.
    EXPECT_FLOAT_EQ(halfTurn->collider.x, myCentre.x + 100.0f + 1.0f);
    EXPECT_FLOAT_EQ(halfTurn->collider.y, myCentre.y + 50.0f + 2.0f);
    EXPECT_EQ(halfTurn->collider.name, "Collider"_sid);

    // A quarter turn about z turns the x axis into y, scaled by the x scale; the translation is row 4.
    for (const StaticMeshRecord& mesh : level.opaqueMeshes)
    {
        // Only the two z quarter turns are checked here; the half turn and the x turn are skipped.
        if (WithHalfExtents({ mesh }, height + 5.0f, width + 7.0f) == nullptr)
        {
            continue;
        }
        const Vela::Matrix4x4<float>& transform = mesh.model.GetTransform();
        // Row 1 is the image of the x axis. After the quarter turn it points along y with length
        // sx = 2, so (1,1) is 0 and (1,2) is ±2, the sign following the turn's direction.
        EXPECT_NEAR(transform(1, 1), 0.0f, 1e-5f);
        EXPECT_NEAR(std::abs(transform(1, 2)), 2.0f, 1e-5f);
        // Likewise, the y axis maps onto x with length sy = 3.
        EXPECT_NEAR(std::abs(transform(2, 1)), 3.0f, 1e-5f);
        // The translation stays at the placement (100, 50) whatever the rotation.
        EXPECT_FLOAT_EQ(transform(4, 1), 100.0f);
        EXPECT_FLOAT_EQ(transform(4, 2), 50.0f);
    }
}

TEST_F(LevelBuilderTest, TriggerZonesAreSizedByTheirPropertyAndScaleAndAnInactiveExitStartsDisarmed)
{
    FixtureObject checkPoint;
    checkPoint.definition = "CheckPoints";
    checkPoint.translation = { 10.0f, 20.0f, 0.0f };
    checkPoint.scale = { 2.0f, 3.0f, 1.0f };
    checkPoint.properties = { FixtureProperty("Collider", "Collider - Box", FixtureBox({ 1, 2 }, { 5, 7 }, false)) };
    FixtureObject exit;
    exit.definition = "Template_EndTrigger";
    exit.translation = { 10.0f, 20.0f, 0.0f };
    exit.scale = { 2.0f, 3.0f, 1.0f };
    exit.properties = { FixtureProperty("Collider", "Collider - Box", FixtureBox({ 1, 2 }, { 5, 7 }, false)) };
    LevelData& level = Build({ checkPoint, exit });

    ASSERT_EQ(level.checkPoints.size(), 1u);
    const Collider& zone = level.checkPoints[0];
    // The offset is added unscaled: 10 + 1 and 20 + 2.
    EXPECT_FLOAT_EQ(zone.x, 11.0f);
    EXPECT_FLOAT_EQ(zone.y, 22.0f);
    // The half extents are the property's size scaled: 5 × 2 = 10 and 7 × 3 = 21.
    EXPECT_FLOAT_EQ(zone.halfWidth, 10.0f);
    EXPECT_FLOAT_EQ(zone.halfHeight, 21.0f);
    EXPECT_TRUE(zone.active) << "a check point ignores the property's active flag";

    // The exit is placed as authored: its size is the property's, centred on the object.
    ASSERT_EQ(level.endTriggers.size(), 1u);
    const Collider& trigger = level.endTriggers[0].GetCollider();
    // The exit ignores both offset and scale, so x stays 10 and the half extents stay 5 and 7.
    EXPECT_FLOAT_EQ(trigger.x, 10.0f);
    EXPECT_FLOAT_EQ(trigger.halfWidth, 5.0f);
    EXPECT_FLOAT_EQ(trigger.halfHeight, 7.0f);
    // The exit keeps the property's false active flag, unlike the check point.
    EXPECT_FALSE(trigger.active);
}

TEST_F(LevelBuilderTest, AnEnemyMissingParametersAndClipsIsNamedAndReadsZeroAndNoClip)
{
    FixtureObject glomp;
    glomp.definition = "SK_Enemy_Test";
    glomp.name = "Lazy Glomp";
    LevelData* level = nullptr;
    {
        // This level's glomp definition declares one parameter and no clips.
        WriteFixtureDefinition(myRoot.Path(), "SK_Enemy_Test", { FixtureProperty("roaming distance", "Float", 250.0f) });
        // Stdout is captured across the build, so the warning that names the enemy can be checked.
        testing::internal::CaptureStdout();
        level = &Build({ glomp });
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Lazy Glomp"), std::string::npos) << output;
    }
    ASSERT_EQ(level->enemyTemplates.size(), 1u);
    EnemyTemplate& enemy = level->enemyTemplates[0];
    // The one declared parameter reads back. Index 1 is past the list and reads 0.
    EXPECT_FLOAT_EQ(enemy.GetParameter(0), 250.0f);
    EXPECT_FLOAT_EQ(enemy.GetParameter(1), 0.0f);
    // No clips were declared, so clip 0 comes back null.
    EXPECT_EQ(enemy.GetClip(0), nullptr);
}

TEST_F(LevelBuilderTest, TheWorkerBuildsTheSameLevelAsTheMainThread)
{
    // Level 2 is written before the loader exists, so the loader's worker can build it while
    // level_0 is built at construction.
    WriteFixtureLevel(myRoot.Path(), "levels/Main Levels/Level 2", EveryKindObjects());
    LevelData& first = Build(EveryKindObjects());
    // This blocks until the worker finishes; only then is level_2 looked up.
    myLoader->WaitUntilReady();
    ASSERT_TRUE(myLoader->IsReady());
    LevelData* worker = myLoader->FindLevel("level_2"_sid);
    ASSERT_NE(worker, nullptr);

    const auto counts = [](const LevelData& aLevel) {
        // The list sizes are gathered in a fixed order, so one comparison covers all thirteen
        // lists.
        return std::vector<size_t>{ aLevel.opaqueMeshes.size(), aLevel.transparentMeshes.size(), aLevel.grassMeshes.size(), aLevel.stairs.size(),
                                    aLevel.floors.size(), aLevel.enemyTemplates.size(), aLevel.boxes.size(), aLevel.cameraColliders.size(),
                                    aLevel.orbs.size(), aLevel.sockets.size(), aLevel.endTriggers.size(), aLevel.deathBoxes.size(),
                                    aLevel.checkPoints.size() };
    };
    EXPECT_EQ(counts(*worker), counts(first));
    ASSERT_EQ(worker->opaqueMeshes.size(), 1u);
    EXPECT_EQ(worker->opaqueMeshes[0].model.GetModel(), first.opaqueMeshes[0].model.GetModel()) << "both threads share the cached model";
    // Both threads size the collider from the same model bounds.
    EXPECT_FLOAT_EQ(worker->opaqueMeshes[0].collider.halfWidth, first.opaqueMeshes[0].collider.halfWidth);
}
