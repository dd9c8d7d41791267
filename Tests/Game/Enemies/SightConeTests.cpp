// Sight fans: the Glomp's six rays, the Eyecorn's ray count from its angle, and the scanner beam as
// it shows on screen in its normal and its alert colour.
#include "Core/GameContext.h"
#include "Enemies/SightCone.h"
#include "EnemyTestGame.h"
#include "World/CollisionManager.h"

#include "mire/math/Matrix4x4.h"

#include <cmath>

using namespace EnemyTest;

namespace
{
    // This converts degrees to radians for the expected ray angles.
    constexpr float RADIANS = 3.14159265f / 180.0f;

    // A flat wedge with its tip at the origin, 91 units along +x and 32 wide, drawn from both sides:
    // the cube fixture's geometry block exchanged for the wedge's.
    std::string WedgeFbx()
    {
        const std::string content = ReadAsciiCube();
        // In the cube fixture, the geometry runs from its Vertices array up to its material layer,
        // and only that span is replaced.
        const size_t begin = content.find("\t\tVertices:");
        const size_t end = content.find("\t\tLayerElementMaterial:");
        // An empty result makes the scanner test fail its first assertion.
        if (begin == std::string::npos || end == std::string::npos)
            return {};
        const auto array = [](const char* aName, int aCount, const std::string& someValues) {
            // This writes an FBX array node such as "Normals: *18 { a: ... }", where the count is
            // the number of values listed.
            return std::string("\t\t\t") + aName + ": *" + std::to_string(aCount) + " {\n\t\t\t\ta: " + someValues + "\n\t\t\t}\n";
        };
        const auto layer = [&](const char* anElement, const char* aReference, const std::string& aBody) {
            // Every layer maps one value per polygon vertex, which gives six across the two
            // triangles.
            return std::string("\t\t") + anElement + ": 0 {\n\t\t\tVersion: 102\n\t\t\tName: \"map1\"\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
                                                      "\t\t\tReferenceInformationType: \"" +
                   aReference + "\"\n" + aBody + "\t\t}\n";
        };
        // The vertices are (0,0,0), (91,0,-16) and (91,0,16). FBX marks a polygon's last index as
        // -(i + 1), so 0,1,-3 is triangle 0,1,2 and 0,2,-2 is 0,2,1: the same triangle wound the
        // other way.
        std::string wedge = "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,91,0,-16,91,0,16\n\t\t}\n"
                            "\t\tPolygonVertexIndex: *6 {\n\t\t\ta: 0,1,-3,0,2,-2\n\t\t}\n"
                            "\t\tEdges: *3 {\n\t\t\ta: 0,1,2\n\t\t}\n\t\tGeometryVersion: 124\n";
        // There are six normals, one per polygon vertex, all +y. The binormals and tangents are
        // likewise constant.
        wedge += layer("LayerElementNormal", "Direct", array("Normals", 18, "0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0"));
        wedge += layer("LayerElementBinormal", "Direct", array("Binormals", 18, "0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1"));
        wedge += layer("LayerElementTangent", "Direct", array("Tangents", 18, "1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0"));
        // Three UVs are indexed per polygon vertex, in the same order as the vertex indices.
        wedge += layer("LayerElementUV", "IndexToDirect", array("UV", 6, "0,0.5,1,0,1,1") + array("UVIndex", 6, "0,1,2,0,2,1"));
        // Smoothing is stored per edge, one zero for each of the three edges.
        wedge += "\t\tLayerElementSmoothing: 0 {\n\t\t\tVersion: 102\n\t\t\tName: \"\"\n\t\t\tMappingInformationType: \"ByEdge\"\n"
                 "\t\t\tReferenceInformationType: \"Direct\"\n" +
                 array("Smoothing", 3, "0,0,0") + "\t\t}\n";
        return content.substr(0, begin) + wedge + content.substr(end);
    }

    // Where a world point lands in the back buffer (rows from the top).
    Vela::Vector2<float> ToPixel(const Vela::Camera& aCamera, Vela::Vector3<float> aPoint, uint32_t aWidth, uint32_t aHeight)
    {
        // With row vectors, the point goes from world to view through the inverse camera
        // transform, then through the projection.
        const Vela::Vector4<float> clip =
            Vela::Vector4<float>{ aPoint.x, aPoint.y, aPoint.z, 1.0f } * Vela::Matrix4x4<float>::GetInverse(aCamera.GetTransform()) * aCamera.GetProjection();
        // Clip space becomes pixels with y flipped: for example, x/w = 0 lands at width / 2, and
        // y/w = 1 lands at row 0.
        return { (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(aWidth), (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(aHeight) };
    }

    struct Rgb
    {
        // The fields are ints, so the tests can add to and subtract from the channel bytes without
        // wrapping.
        int r = 0, g = 0, b = 0;
    };

    class ScannerTest : public EnemyGameTest
    {
    protected:
        // The pixels on the beam's centre line and beside the beam, 250 units below the eye.
        std::pair<Rgb, Rgb> BeamAndBackground(const char* aPng)
        {
            uint32_t width = 0;
            uint32_t height = 0;
            const std::vector<uint8_t> pixels = ReadBackBufferRgba(width, height);
            const std::filesystem::path folder = std::filesystem::path(VELA_RUNTIME_DIR) / "screenshots/enemies";
            std::filesystem::create_directories(folder);
            // The PNG is saved for inspection, and the returned colours come from the same pixels.
            WritePng(folder / aPng, pixels, width, height);
            const Vela::Camera& camera = TheGame().GetCameraController().GetPerspectiveCamera();
            const auto at = [&](Vela::Vector3<float> aPoint) {
                const Vela::Vector2<float> pixel = ToPixel(camera, aPoint, width, height);
                const size_t index = (static_cast<size_t>(pixel.y) * width + static_cast<size_t>(pixel.x)) * 4;
                // Any index past the end of the buffer reads as black instead.
                return index + 2 < pixels.size() ? Rgb{ pixels[index], pixels[index + 1], pixels[index + 2] } : Rgb{};
            };
            // The first point is the beam's centre line at (0, 250), and the second is 250 to the
            // side at the same height.
            return { at({ 0, 250, 0 }), at({ 250, 250, 0 }) };
        }
    };
}

TEST(SightConeRays, TheGlompFanCastsSixRaysTwoDegreesApartAroundItsFacing)
{
    GameContext context;
    CollisionManager collision(1500.0f, &context);
    context.collisionManager = &collision;
    Player player(context, nullptr);
    // The player is placed far away at (5000, 5000), so the first fan tests see nothing while
    // their ray records are inspected.
    player.GetHurtBox().SetBox(5000.0f, 5000.0f, 25.0f, 47.8f);
    Vela::Matrix4x4<float> transform;
    transform.SetTranslation({ 100.0f, 20.0f, 0.0f });

    SightCone cone(&context, 2.0f);
    for (const bool facesLeft : { false, true })
    {
        // The reach is 300, so each ray's offset is 300 along its direction.
        cone.InitForGlomp(transform, facesLeft, 300.0f);
        ASSERT_EQ(cone.myRayCount, 6);
        // Testing the fan is what fills someRays, so the records are checked only after this call.
        EXPECT_FALSE(cone.TestGlomp(player, transform, -1));
        ASSERT_EQ(cone.someRays.size(), 6u);
        const float facing = facesLeft ? 180.0f : 0.0f;
        // The six rays are 2 degrees apart and symmetric about the facing, so no ray lies exactly
        // on it.
        const float offsets[] = { -5, -3, -1, 1, 3, 5 };
        for (size_t ray = 0; ray < 6; ++ray)
        {
            const SightRay& record = cone.someRays[ray];
            const float angle = (facing + offsets[ray]) * RADIANS;
            EXPECT_NEAR(record.cosine, std::cos(angle), 1e-5f) << ray;
            EXPECT_NEAR(record.sine, std::sin(angle), 1e-5f) << ray;
            EXPECT_NEAR(record.offsetX, 300.0f * std::cos(angle), 1e-3f);
            EXPECT_NEAR(record.offsetY, 300.0f * std::sin(angle), 1e-3f);
            EXPECT_EQ(record.startX, 100.0f);
            EXPECT_EQ(record.startY, 70.0f) << "eyes 50 above the feet";
        }
    }
    // In front of a right-facing Glomp, at eye height and within reach.
    cone.UpdateGlompFacing(transform, false);
    // The eye is at (100, 70), facing +x. The player, 250 ahead, is inside the 300 reach and lies
    // between the rays at -1 and +1 degrees.
    player.GetHurtBox().SetBox(350.0f, 70.0f, 25.0f, 47.8f);
    EXPECT_TRUE(cone.TestGlomp(player, transform, -1));
    // A test that sees the player also turns the cone alert.
    EXPECT_TRUE(cone.IsAlert());
}

TEST_F(ScannerTest, TheBeamShowsWhereTheEyecornLooksInItsNormalAndItsAlertColour)
{
    const std::string wedge = WedgeFbx();
    ASSERT_FALSE(wedge.empty());
    // The wedge is written as the scanner plane's model before the game starts, so the Eyecorn's
    // cone loads it.
    Start({ Floor(), ThePlayerAt(-400.0f), EyecornAt({ 0.0f, 500.0f }, 0.0f, 5.0f) },
          [&](const std::filesystem::path& aRoot) { WriteFixtureFile(aRoot / "visual effects/models/SM_ScannerPlane.fbx", wedge); });
    Eyecorn& eyecorn = TheGame().GetEyecorns().front();
    ASSERT_NE(eyecorn.GetCone()->myPlane.GetModel(), nullptr);

    Frames(2);
    ASSERT_FALSE(eyecorn.GetCone()->IsAlert());
    const auto [normal, besideNormal] = BeamAndBackground("enemies_scanner_normal.png");
    // Yellow shows as clearly more red than the background, at least as much green, and less blue.
    EXPECT_GT(normal.r, besideNormal.r + 60) << "yellow over the background";
    EXPECT_GE(normal.g, besideNormal.g);
    EXPECT_LT(normal.b, besideNormal.b);

    // This spot is straight under the Eyecorn at (0, 500), inside the beam.
    ThePlayer().SetPosition({ 0.0f, FEET, 0.0f });
    ASSERT_TRUE(RunUntil([&] { return eyecorn.GetState() == Eyecorn::TRACKING; }, 10));
    Frames(2);
    ASSERT_TRUE(eyecorn.GetCone()->IsAlert());
    const auto [alert, besideAlert] = BeamAndBackground("enemies_scanner_alert.png");
    EXPECT_GT(alert.r, besideAlert.r + 60) << "red over the background";
    // Red rather than yellow means green drops more than 20 below the background.
    EXPECT_LT(alert.g, besideAlert.g - 20);
    EXPECT_LT(alert.b, besideAlert.b);
}

TEST_F(ScannerTest, TheEyecornFanHasOneRayPerTwoDegreesAndIsResizedWithItsAngle)
{
    Start({ Floor(), ThePlayerAt(-400.0f) });
    Player& player = ThePlayer();
    SightCone cone(&TheGame().GetContext(), 2.0f);
    Vela::Matrix4x4<float> transform;
    cone.InitForEyecorn(transform, 7.0f, 800.0f);
    // 7 degrees gives 4 rays, and 21 gives 11. That fits one ray per 2 degrees rounded up: 3.5
    // becomes 4, and 10.5 becomes 11.
    EXPECT_EQ(cone.myRayCount, 4);
    cone.TestEyecorn(player, transform, -1, 0.0f);
    ASSERT_EQ(cone.someRays.size(), 4u);
    // Centre 0 points straight down; the last ray is 1 degree short of the fan's edge at +3.5.
    const float last = (2.5f - 90.0f) * RADIANS;
    EXPECT_NEAR(cone.someRays[3].cosine, std::cos(last), 1e-5f);
    EXPECT_NEAR(cone.someRays[3].sine, std::sin(last), 1e-5f);

    cone.InitForEyecorn(transform, 21.0f, 800.0f);
    // InitForEyecorn resizes someRays itself, before any test runs.
    EXPECT_EQ(cone.someRays.size(), 11u);
    cone.TestEyecorn(player, transform, -1, 0.0f);
    // Shrinking back after an 11-ray test leaves exactly 4 records.
    cone.InitForEyecorn(transform, 7.0f, 800.0f);
    EXPECT_EQ(cone.someRays.size(), 4u);
    // A running countdown keeps the beam alert without a seeing ray.
    EXPECT_FALSE(cone.TestEyecorn(player, transform, -1, 0.5f));
    EXPECT_TRUE(cone.IsAlert());
}
