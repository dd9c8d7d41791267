/*
 * Tests LoadScene, which reads a level's ".leveldata" directory into a Scene, one JSON file per
 * object, under a temporary GameRoot. Extensionless entries are read as objects and keyed by the
 * id FindIdByGuidString gives their file name. The same UUID yields the same id across scenes, and
 * names that are not UUIDs all fall to id 0. An object whose value has the wrong type or range is
 * printed to stdout and left out. A file that is not JSON, or that nests too deeply, fails the
 * whole load with std::runtime_error. It also covers Transform::FromMatrix, which turns a matrix
 * into Euler degrees, scale and translation, and the scene's pathUseCounts as SetPath keeps them.
 */
#include "SceneTestSupport.h"

#include "mire/math/MathFunctions.h"
#include "mire/scene/ObjectIdTable.h"
#include "mire/scene/SceneSerialize.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace Vela;
using nlohmann::json;
using VelaTest::GameRoot;
using VelaTest::JsonErrorOf;

namespace
{
    // Two fixed UUID file names; the tests find objects through the ids these map to.
    constexpr const char* UUID_A = "0f8fad5b-d9cb-469f-a165-70867728950e";
    constexpr const char* UUID_B = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    constexpr const char* LEVEL = "levels/Main Levels/Level 1";

    // An object's file lives at "<level>.leveldata/<name>".
    std::string ObjectFile(const char* aName) { return std::string(LEVEL) + ".leveldata/" + aName; }

    StringId Id(const char* aText) { return StringRegistry::RegisterOrGetString(aText); }

    // Records a failure when the UUID's object is absent and returns a static default object, so
    // callers never dereference end().
    const SceneObject& ObjectOf(const Scene& aScene, const char* aUuid)
    {
        static const SceneObject missing;
        const auto found = aScene.objects.find(FindIdByGuidString(aUuid));
        EXPECT_NE(found, aScene.objects.end()) << aUuid;
        return found != aScene.objects.end() ? *found->second : missing;
    }
}

TEST(LoadScene, MissingDirectoryGivesANamedEmptyScene)
{
    GameRoot root;
    Scene scene;
    // A leftover object proves that loading clears the scene first.
    scene.objects[5] = std::make_shared<SceneObject>();
    // A missing directory still counts as success and yields an empty scene.
    EXPECT_TRUE(LoadScene(LEVEL, scene));
    EXPECT_TRUE(scene.objects.empty());
    EXPECT_TRUE(scene.pathUseCounts.empty());
    EXPECT_EQ(scene.name, LEVEL);
    // path takes the level's last segment, "Level 1", while name keeps the whole level path.
    EXPECT_EQ(scene.path, "Level 1");

    const Scene fresh;
    // A default-constructed scene is named "untitled" with an empty path.
    EXPECT_EQ(fresh.name, "untitled");
    EXPECT_TRUE(fresh.path.empty());
}

TEST(LoadScene, ReadsExtensionlessFilesAndIgnoresTheRest)
{
    GameRoot root;
    root.Write(ObjectFile(UUID_A), R"({"name": "Orb", "path": "models/orb.fbx", "object-definition": "Orb",
        "properties": [{"name": "Speed", "type": "Float", "value": 2.5},
                       {"name": "Speed", "type": "Int", "value": 3},
                       {"name": "Model", "type": "Model", "value": {"path": "orb.fbx"}}]})");
    // An empty object reads with every field at its default.
    root.Write(ObjectFile(UUID_B), R"({})");
    // Files with an extension are skipped whatever they hold; ".hidden" has none and is read.
    root.Write(ObjectFile("notes.txt"), "not json at all");
    root.Write(ObjectFile("preview.png"), "\x89PNG");
    root.Write(ObjectFile(".hidden"), R"({"name": "Hidden"})");

    Scene scene;
    ASSERT_TRUE(LoadScene(LEVEL, scene));
    // The dot file has no extension either: it is an object whose name is not a UUID.
    ASSERT_EQ(scene.objects.size(), 3u);
    // ".hidden" is not a UUID, so it takes id 0.
    EXPECT_EQ(scene.objects.at(0)->name, "Hidden");

    const SceneObject& orb = ObjectOf(scene, UUID_A);
    EXPECT_EQ(orb.name, "Orb");
    EXPECT_EQ(orb.path, Id("models/orb.fbx"));
    EXPECT_EQ(orb.definition, Id("Orb"));
    // Properties sharing a name are all kept in file order, each with its own type.
    ASSERT_EQ(orb.properties.size(), 3u);
    EXPECT_EQ(orb.properties[0].name, Id("Speed"));
    EXPECT_EQ(*orb.properties[0].value.Get<float>(), 2.5f);
    EXPECT_EQ(orb.properties[1].name, Id("Speed"));
    EXPECT_EQ(*orb.properties[1].value.Get<int32_t>(), 3);
    // A "Model" property resolves to the single PropertyType<SceneModelValue> instance.
    EXPECT_EQ(orb.properties[2].type, &PropertyType<SceneModelValue>::ourInstance);
    EXPECT_EQ(orb.properties[2].value.Get<SceneModelValue>()->Get().path, Id("orb.fbx"));

    const SceneObject& plain = ObjectOf(scene, UUID_B);
    // A file without "name" gets "unknown".
    EXPECT_EQ(plain.name, "unknown");
    EXPECT_TRUE(plain.path.IsEmpty());
    EXPECT_TRUE(plain.definition.IsEmpty());
    EXPECT_EQ(plain.translation, Vector3<float>(0, 0, 0));
    EXPECT_EQ(plain.scale, Vector3<float>(1, 1, 1));

    // Every loaded object is counted under its path, empty ones included: UUID_B and ".hidden"
    // give 2.
    EXPECT_EQ(scene.pathUseCounts.at(StringId()), 2u);
    EXPECT_EQ(scene.pathUseCounts.at(Id("models/orb.fbx")), 1u);
    EXPECT_EQ(scene.pathUseCounts.begin()->first, StringId()); // ordered by text: "" first
}

TEST(LoadScene, TransformMatrixAndExplicitPartsCombine)
{
    GameRoot root;
    // Translation comes from matrix elements 12 to 14, here (5, 6, 7).
    root.Write(ObjectFile(UUID_A), R"({"transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]})");
    // Explicit translation and rotation override the matrix's own, while scale (2, 3, 4) still
    // comes from its diagonal.
    root.Write(ObjectFile(UUID_B), R"({"transform": [2,0,0,0, 0,3,0,0, 0,0,4,0, 5,6,7,1], "translation": [1,2,3], "rotation": [0, 45, 0]})");
    Scene scene;
    LoadScene(LEVEL, scene);

    const SceneObject& matrixOnly = ObjectOf(scene, UUID_A);
    EXPECT_EQ(matrixOnly.translation, Vector3<float>(5, 6, 7));
    EXPECT_EQ(matrixOnly.rotation, Vector3<float>(0, 0, 0));
    EXPECT_EQ(matrixOnly.scale, Vector3<float>(1, 1, 1));

    const SceneObject& overridden = ObjectOf(scene, UUID_B);
    EXPECT_EQ(overridden.translation, Vector3<float>(1, 2, 3));
    EXPECT_EQ(overridden.rotation, Vector3<float>(0, 45, 0));
    EXPECT_EQ(overridden.scale, Vector3<float>(2, 3, 4));
}

// A quarter turn about Y takes the branch that fixes z at 0. |y| must be within 2e-5 of 1.570796 ×
// 57.295776 and below 90, with x near 0.
TEST(TransformFromMatrix, QuarterTurnAboutYTakesTheGimbalBranch)
{
    Transform transform;
    transform.FromMatrix(Matrix4x4<float>({ 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1 }));
    EXPECT_EQ(transform.rotation.z, 0.0f);
    EXPECT_NEAR(std::fabs(transform.rotation.y), 1.570796f * 57.295776f, 2e-5f);
    EXPECT_LT(std::fabs(transform.rotation.y), 90.0f);
    EXPECT_NEAR(transform.rotation.x, 0.0f, 1e-4f);
}

TEST(TransformFromMatrix, RecoversEulerAnglesScaleAndTranslation)
{
    // Each angle set is rebuilt into a scale × rotation × translation matrix and must be recovered
    // to within 1e-3 degrees.
    for (const Vector3<float>& angles : { Vector3<float>(30, 0, 0), Vector3<float>(0, -40, 0), Vector3<float>(0, 0, 75),
                                          Vector3<float>(10, 20, 30), Vector3<float>(-60, 15, 120) })
    {
        Matrix4x4<float> rotation;
        RotationFromEulerDegrees(rotation, angles);
        const Matrix4x4<float> matrix = Matrix4x4<float>::CreateScale({ 2, 3, 4 }) * rotation * Matrix4x4<float>::CreateTranslation({ -1, 8, 9 });
        Transform transform;
        transform.FromMatrix(matrix);
        EXPECT_NEAR(transform.rotation.x, angles.x, 1e-3f) << angles.x << " " << angles.y << " " << angles.z;
        EXPECT_NEAR(transform.rotation.y, angles.y, 1e-3f);
        EXPECT_NEAR(transform.rotation.z, angles.z, 1e-3f);
        EXPECT_NEAR(transform.scale.x, 2, 1e-5f);
        EXPECT_NEAR(transform.scale.z, 4, 1e-5f);
        // Translation is compared exactly, since it is copied rather than derived.
        EXPECT_EQ(transform.translation, Vector3<float>(-1, 8, 9));
    }
}

// One shared id table maps each UUID, so UUID_A has the same id in both scenes.
TEST(LoadScene, IdsFollowTheUuidAcrossScenes)
{
    GameRoot root;
    root.Write("first.leveldata/" + std::string(UUID_A), "{}");
    root.Write("second.leveldata/" + std::string(UUID_A), R"({"name": "again"})");
    root.Write("second.leveldata/00000000-0000-0000-0000-000000000000", R"({"name": "nil"})");
    Scene first;
    Scene second;
    LoadScene("first", first);
    LoadScene("second", second);
    ASSERT_EQ(first.objects.size(), 1u);
    const uint32_t id = first.objects.begin()->first;
    // A UUID name never takes id 0, the id shared by names that are not UUIDs.
    EXPECT_NE(id, 0u);
    EXPECT_EQ(second.objects.at(id)->name, "again");
    EXPECT_EQ(second.objects.at(0)->name, "nil");
}

// Files are read in name order, so "charlie" comes last and overwrites the others at id 0. All
// three objects were still counted under the empty path, giving 3.
TEST(LoadScene, NonUuidNamesShareIdZeroAndTheLastInNameOrderStays)
{
    GameRoot root;
    for (const char* name : { "charlie", "alpha", "bravo" })
    {
        root.Write(ObjectFile(name), json({ { "name", name } }).dump());
    }
    Scene scene;
    LoadScene(LEVEL, scene);
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects.at(0)->name, "charlie");
    EXPECT_EQ(scene.pathUseCounts.at(StringId()), 3u);
}

TEST(LoadScene, SkipsEntriesThatCannotBeReadAsFilesAndPropertiesOfUnknownType)
{
    GameRoot root;
    // "nested" is a directory inside the level data; it is reported by name and skipped without
    // failing the load.
    root.Write(ObjectFile("nested/inner.txt"), "x");
    // A property of unknown type is dropped with a message naming the type and the file, while the
    // rest of the object is kept.
    root.Write(ObjectFile(UUID_A), R"({"properties": [{"name": "Odd", "type": "Quaternion", "value": 1},
                                                      {"name": "Kept", "type": "Bool", "value": true}]})");
    Scene scene;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadScene(LEVEL, scene));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("nested"), std::string::npos) << output;
    EXPECT_NE(output.find("Quaternion"), std::string::npos) << output;
    EXPECT_NE(output.find(UUID_A), std::string::npos) << output;

    ASSERT_EQ(scene.objects.size(), 1u);
    const SceneObject& object = ObjectOf(scene, UUID_A);
    ASSERT_EQ(object.properties.size(), 1u);
    EXPECT_EQ(object.properties[0].name, Id("Kept"));
}

TEST(LoadScene, AnObjectWithAValueOfTheWrongTypeOrRangeIsLeftOutNamingTheFileAndTheField)
{
    // Each case is the content of UUID_A and the reason that must follow "is left out: ". A
    // property's own name stands in for the field when its value is refused.
    const std::pair<const char*, const char*> cases[] = {
        { "[1, 2]", R"("object" must be an object, not [1,2])" },
        { R"({"name": 5})", R"("name" must be text, not 5)" },
        { R"({"transform": {"a": 1}})", R"("transform" must be a list of 16 numbers, not {"a":1})" },
        { R"({"transform": [0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]})", R"("transform" must be numbers from -1000 to 1000 other than 0, not [0.0,1.0,1.0])" },
        { R"({"translation": [1, 2]})", R"("translation" must be a list of three numbers, not [1,2])" },
        { R"({"translation": [1.8e19, 2, 3]})", R"("translation" must be a number from -1000000 to 1000000, not 1.8e+19)" },
        { R"({"translation": [1, -1e308, 3]})", R"("translation" must be a number from -1000000 to 1000000, not -1e+308)" },
        { R"({"scale": [1, "2", 3]})", R"("scale" must be a number from -1000 to 1000, not "2")" },
        { R"({"scale": [1, 1e308, 3]})", R"("scale" must be a number from -1000 to 1000, not 1e+308)" },
        { R"({"scale": [1, 1, -1500]})", R"("scale" must be a number from -1000 to 1000, not -1500)" },
        { R"({"scale": [1, 0, 1]})", R"("scale" must be numbers from -1000 to 1000 other than 0, not [1.0,0.0,1.0])" },
        { R"({"object-definition": 3})", R"("object-definition" must be text, not 3)" },
        { R"({"properties": {"a": 1}})", R"("properties" is refused: type must be array, but is object)" },
        { R"({"properties": [{"type": "Float", "value": 1}]})", R"("properties" must be text, not missing)" },
        { R"({"properties": [{"name": "roaming distance", "type": "Float", "value": -1e308}]})", R"("roaming distance" must be a number from -1000000 to 1000000, not -1e+308)" },
        { R"({"properties": [{"name": "Speed", "type": "Float", "value": true}]})", R"("Speed" must be a number from -1000000 to 1000000, not true)" },
        { R"({"properties": [{"name": "Box", "type": "Collider - Box", "value": "wide"}]})", R"("Box" must be an object with "offsetSize" and "position", not "wide")" },
        { R"({"properties": [{"name": "A", "type": "Float3", "value": [1]}]})", R"("A" is refused: array index 1 is out of range)" },
    };
    // A snapshot of live pooled models, used to show a left-out object releases its model.
    const size_t liveModels = impl::StaticObjectPool<SceneModel>::Instance().GetLiveCount();
    for (const auto& [content, reason] : cases)
    {
        GameRoot root;
        root.Write(ObjectFile(UUID_A), content);
        root.Write(ObjectFile(UUID_B), R"({"name": "Kept"})");
        Scene scene;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(LoadScene(LEVEL, scene));
        const std::string output = testing::internal::GetCapturedStdout();
        // The message names the object "Scene Object" when the file is an array or its "name" is
        // not text, and "unknown" when "name" is absent.
        const std::string name = std::string(content).find("\"name\": 5") != std::string::npos || content[0] == '[' ? "Scene Object" : "unknown";
        EXPECT_EQ(output, "Scene object file " + (root.Path() / ObjectFile(UUID_A)).string() + ", object \"" + name + "\" is left out: " + reason + "\n")
            << content;
        // Only UUID_B survives; one bad file does not fail the scene.
        EXPECT_EQ(scene.objects.size(), 1u) << content;
        EXPECT_EQ(ObjectOf(scene, UUID_B).name, "Kept");
    }

    // A model read before the failing property is released with the left-out object.
    GameRoot root;
    // The Model property is read before the Scene property with a bad value refuses the object.
    root.Write(ObjectFile(UUID_A), R"({"name": "M", "scale": [-1, 1, 1], "properties": [{"name": "M", "type": "Model", "value": {"path": "m.fbx"}},
                                                      {"name": "S", "type": "Scene", "value": []}]})");
    Scene scene;
    testing::internal::CaptureStdout();
    LoadScene(LEVEL, scene);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(scene.objects.empty());
    // The pool's live count is back to the snapshot, so the partly read model was released.
    EXPECT_EQ(impl::StaticObjectPool<SceneModel>::Instance().GetLiveCount(), liveModels);

    // A negative scale still mirrors as authored, and a file that is no JSON fails the scene, naming the file.
    root.Write(ObjectFile(UUID_A), R"({"name": "Mirrored", "scale": [-1, 1, 1]})");
    // Only a zero scale is refused; -1 loads as written.
    EXPECT_TRUE(LoadScene(LEVEL, scene));
    EXPECT_EQ(ObjectOf(scene, UUID_A).scale, Vector3<float>(-1, 1, 1));
    // Truncated JSON throws; the message must begin with the file's full path and "is refused:
    // parse error".
    root.Write(ObjectFile(UUID_A), "{\"name\": ");
    try
    {
        LoadScene(LEVEL, scene);
        ADD_FAILURE() << "a file that is no JSON was read";
    }
    catch (const std::runtime_error& anError)
    {
        EXPECT_EQ(std::string(anError.what()).rfind("Scene object file " + (root.Path() / ObjectFile(UUID_A)).string() + " is refused: parse error", 0), 0u)
            << anError.what();
    }
}

TEST(SceneObject, SetPathKeepsTheScenesUseCounts)
{
    Scene scene;
    SceneObject object;
    // The first use of a path counts 1.
    object.SetPath(&scene, Id("a.fbx"));
    EXPECT_EQ(scene.pathUseCounts.at(Id("a.fbx")), 1u);
    SceneObject other;
    other.SetPath(&scene, Id("a.fbx"));
    // Moving an object from a.fbx to b.fbx lowers a.fbx from 2 to 1 and raises b.fbx to 1.
    object.SetPath(&scene, Id("b.fbx"));
    EXPECT_EQ(scene.pathUseCounts.at(Id("a.fbx")), 1u);
    EXPECT_EQ(scene.pathUseCounts.at(Id("b.fbx")), 1u);
    other.SetPath(&scene, Id("b.fbx"));
    // A count that reaches zero removes its key.
    EXPECT_FALSE(scene.pathUseCounts.contains(Id("a.fbx")));
    EXPECT_EQ(scene.pathUseCounts.at(Id("b.fbx")), 2u);
    // The null path it started from was never counted, so nothing goes below zero.
    EXPECT_FALSE(scene.pathUseCounts.contains(StringId()));

    SceneObject loose;
    // With no scene the path is set but nothing is counted.
    loose.SetPath(nullptr, Id("c.fbx"));
    EXPECT_EQ(loose.path, Id("c.fbx"));
    EXPECT_FALSE(scene.pathUseCounts.contains(Id("c.fbx")));
    // Clear empties the counts with the objects.
    scene.Clear();
    EXPECT_TRUE(scene.pathUseCounts.empty());
}

TEST(LoadScene, DeepNestingIsRefusedNamingTheFile)
{
    GameRoot root;
    // 64 levels are read; one more is refused before any value is read or copied.
    const auto nested = [](int aDepth) { return std::string(size_t(aDepth), '[') + std::string(size_t(aDepth), ']'); };
    // nested(63) inside the outer object makes 64 levels, the deepest accepted.
    root.Write(ObjectFile(UUID_A), R"({"name": "Fine", "extra": )" + nested(63) + "}");
    Scene scene;
    EXPECT_TRUE(LoadScene(LEVEL, scene));
    EXPECT_EQ(ObjectOf(scene, UUID_A).name, "Fine");

    const std::string tooDeep[] = {
        R"({"name": "Deep", "extra": )" + nested(64) + "}",
        R"({"name": "Deep", "properties": [{"name": "A", "type": "Bool", "value": )" + nested(100000) + "}]}",
    };
    for (const std::string& content : tooDeep)
    {
        root.Write(ObjectFile(UUID_A), content);
        try
        {
            LoadScene(LEVEL, scene);
            ADD_FAILURE() << "nesting past 64 levels was accepted";
        }
        catch (const std::runtime_error& anError)
        {
            // The refusal message is the file's full path followed by ": JSON nested deeper than
            // 64 levels".
            EXPECT_EQ(std::string(anError.what()), (root.Path() / ObjectFile(UUID_A)).string() + ": JSON nested deeper than 64 levels");
        }
    }
}
