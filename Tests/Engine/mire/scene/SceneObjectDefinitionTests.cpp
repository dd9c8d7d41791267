/*
 * Tests loading of object definition files (JSON with a .kvo extension) into
 * SceneObjectDefinition, discovering them below a folder with SceneObjectDefinitionManager, and
 * merging a placed SceneObject's per-instance overrides over a definition's defaults. Each test
 * writes its files into a temporary GameRoot. It then reads them one by one with
 * LoadObjectDefinition, or all at once with DiscoverFiles, which must run before Find or
 * MergeOverrides can see them. Failures are checked against the exact text of the thrown
 * runtime_error or of captured standard output, so rewording a message breaks these tests. Names
 * are compared as registered StringIds, not as raw text.
 */
#include "SceneTestSupport.h"

#include "mire/scene/SceneObjectDefinition.h"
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
    // Registers the text or looks it up, so expected names are compared with the same kind of id
    // the loader stores; the tests rely on equal text giving equal ids.
    StringId Id(const char* aText) { return StringRegistry::RegisterOrGetString(aText); }

    // Five properties covering every flag pair: one with optional group and description, one with
    // neither, an array value, an object value, and a Pose entry with no value key at all.
    const char* ORB_DEFINITION = R"({
        "parent-object-definition": "Pickup",
        "properties": [
            {"name": "Speed", "group": "Motion", "description": "How fast", "is-dynamic": true, "is-per-instance": true, "type": "Float", "value": 1.0},
            {"name": "Weight", "is-dynamic": false, "is-per-instance": false, "type": "Float", "value": 5.0},
            {"name": "Colour", "is-dynamic": false, "is-per-instance": true, "type": "Color", "value": [1, 1, 1, 1]},
            {"name": "Model", "is-dynamic": false, "is-per-instance": true, "type": "Model", "value": {"path": "default.fbx"}},
            {"name": "Pose", "is-dynamic": false, "is-per-instance": true, "type": "Pose"}
        ]})";

    // Builds a placed object that refers to the Orb definition and carries the given overrides,
    // read through the same ReadSceneObject path scene data uses.
    SceneObject PlacedOrb(const json& someProperties)
    {
        SceneObject object;
        ReadSceneObject(json({ { "object-definition", "Orb" }, { "properties", someProperties } }), object, "test");
        return object;
    }

    // Linear search that answers the first entry with that registered name or null, so tests can
    // check both the value of a merged entry and its absence.
    const DefinitionPropertyEntry* Named(const std::vector<DefinitionPropertyEntry>& someEntries, const char* aName)
    {
        for (const DefinitionPropertyEntry& entry : someEntries)
        {
            if (entry.name == Id(aName))
            {
                return &entry;
            }
        }
        return nullptr;
    }
}

TEST(ObjectDefinitions, LoadsEveryDeclaredProperty)
{
    GameRoot root;
    root.Write("objects/Orb.kvo", ORB_DEFINITION);
    SceneObjectDefinition definition;
    // The name is taken from the file's stem, the parent from parent-object-definition, and
    // relativePath keeps the path exactly as it was passed.
    LoadObjectDefinition(definition, "objects/Orb.kvo");
    EXPECT_EQ(definition.relativePath, "objects/Orb.kvo");
    EXPECT_EQ(definition.name, Id("Orb"));
    EXPECT_EQ(definition.parent, Id("Pickup"));
    // ASSERT stops the test on a wrong count, so the indexed reads below never go out of range.
    ASSERT_EQ(definition.properties.size(), 5u);

    const DefinitionPropertyEntry& speed = definition.properties[0];
    EXPECT_EQ(speed.name, Id("Speed"));
    EXPECT_EQ(speed.group, Id("Motion"));
    EXPECT_EQ(speed.description, Id("How fast"));
    // The two booleans become bits of one flags value: both true give IsDynamic | IsPerInstance,
    // and both false give 0, as Weight shows.
    EXPECT_EQ(speed.flags, IsDynamic | IsPerInstance);
    EXPECT_EQ(*speed.value.Get<float>(), 1.0f);

    const DefinitionPropertyEntry& weight = definition.properties[1];
    // Leaving out group and description gives empty ids, not an error.
    EXPECT_TRUE(weight.group.IsEmpty());
    EXPECT_TRUE(weight.description.IsEmpty());
    EXPECT_EQ(weight.flags, 0);

    // Colour sets only is-per-instance, so only that bit remains.
    EXPECT_EQ(definition.properties[2].flags, IsPerInstance);
    // A missing value reads as JSON null.
    ASSERT_NE(definition.properties[4].value.Get<PoseAndMotion>(), nullptr);
}

TEST(ObjectDefinitions, DiscoveryKeepsTheFirstOfDuplicateNamesAndSkipsOtherExtensions)
{
    GameRoot root;
    // Two files share the stem Orb; the one under a/ is written second yet must be the one kept,
    // so write order does not decide which survives.
    root.Write("b/Orb.kvo", R"({"parent-object-definition": "second"})");
    root.Write("a/deeper/Orb.kvo", R"({"parent-object-definition": "first"})");
    // An empty parent text is accepted and reads as an empty id.
    root.Write("Socket.kvo", R"({"parent-object-definition": ""})");
    // Only the exact lower-case .kvo extension counts: .KVO, a trailing .bak and .json are all
    // passed over, so their non-JSON contents are never parsed.
    root.Write("c/Box.KVO", "not read");
    root.Write("c/Door.kvo.bak", "not read");
    root.Write("c/Door.json", "not read");

    SceneObjectDefinitionManager manager;
    // The duplicate warning goes to standard output, so it is captured to check its exact text.
    testing::internal::CaptureStdout();
    manager.DiscoverFiles(root.Path().string());
    const std::string output = testing::internal::GetCapturedStdout();

    // Only Orb and Socket: the second Orb adds nothing and the other three files are skipped.
    EXPECT_EQ(manager.GetCount(), 2u);
    const SceneObjectDefinition* orb = manager.Find(Id("Orb"));
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->parent, Id("first"));
    EXPECT_EQ(orb->relativePath, "a/deeper/Orb.kvo");
    ASSERT_NE(manager.Find(Id("Socket")), nullptr);
    EXPECT_TRUE(manager.Find(Id("Socket"))->parent.IsEmpty());
    EXPECT_EQ(manager.Find(Id("Box")), nullptr);
    EXPECT_EQ(manager.Find(Id("Door")), nullptr);
    EXPECT_EQ(manager.Find(StringId()), nullptr);
    // One line per duplicated stem, which names the stem but not the paths.
    EXPECT_EQ(output, "Multiple kvo files exist with same name. That is not allowed: Orb\n");
}

TEST(ObjectDefinitions, ARelativeFolderIsTakenBelowTheGameRoot)
{
    GameRoot root;
    root.Write("objects/orbs/Orb.kvo", ORB_DEFINITION);
    root.Write("elsewhere/Socket.kvo", ORB_DEFINITION);
    SceneObjectDefinitionManager manager;
    // A relative folder is taken below the game root, and relativePath includes that folder, so
    // files outside it, such as elsewhere/Socket.kvo, are not found.
    manager.DiscoverFiles("objects");
    EXPECT_EQ(manager.GetCount(), 1u);
    const SceneObjectDefinition* orb = manager.Find(Id("Orb"));
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->relativePath, "objects/orbs/Orb.kvo");
    EXPECT_EQ(manager.Find(Id("Socket")), nullptr);

    // "." is the whole game root.
    SceneObjectDefinitionManager everything;
    everything.DiscoverFiles(".");
    EXPECT_EQ(everything.GetCount(), 2u);
    ASSERT_NE(everything.Find(Id("Socket")), nullptr);
    EXPECT_EQ(everything.Find(Id("Socket"))->relativePath, "elsewhere/Socket.kvo");
}

TEST(ObjectDefinitions, ARelativeFolderWithoutAGameRootIsRefusedWithAMessage)
{
    // With every asset root cleared, a relative folder has nothing to resolve against.
    Vela::Settings::SetAssetRootsForTesting({}, {}, {});
    SceneObjectDefinitionManager manager;
    testing::internal::CaptureStdout();
    // The refusal is a printed message rather than an exception, and nothing is loaded.
    EXPECT_NO_THROW(manager.DiscoverFiles("objects"));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.GetCount(), 0u);
    // Only the word relative is checked, so the rest of the message may change.
    EXPECT_NE(output.find("relative"), std::string::npos) << output;
}

TEST(ObjectDefinitions, MergeTakesPerInstanceValuesOfTheSameTypeOnly)
{
    GameRoot root;
    root.Write("Orb.kvo", ORB_DEFINITION);
    SceneObjectDefinitionManager manager;
    // Discovery has to come first, because MergeOverrides finds the object's definition through
    // the manager.
    manager.DiscoverFiles(root.Path().string());

    // One override for each rule. Speed is per-instance with the same type and is taken. Weight is
    // not per-instance. The first Colour entry has another type. Model brings a pooled value.
    // Undeclared has no definition entry.
    const SceneObject placed = PlacedOrb({
        { { "name", "Speed" }, { "type", "Float" }, { "value", 9.0 } },
        { { "name", "Weight" }, { "type", "Float" }, { "value", 99.0 } },
        { { "name", "Colour" }, { "type", "Float4" }, { "value", { 0, 0, 0, 0 } } },
        { { "name", "Colour" }, { "type", "Color" }, { "value", { 0.5, 0.5, 0.5, 0.5 } } },
        { { "name", "Model" }, { "type", "Model" }, { "value", { { "path", "placed.fbx" } } } },
        { { "name", "Undeclared" }, { "type", "Int" }, { "value", 1 } },
    });
    std::vector<DefinitionPropertyEntry> merged;
    // The result holds one entry per definition property, in definition order; an override
    // replaces only the value.
    SceneObjectDefinition::MergeOverrides(placed, manager, merged);

    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0].name, Id("Speed"));
    EXPECT_EQ(*Named(merged, "Speed")->value.Get<float>(), 9.0f);
    // Group and other metadata still come from the definition when the value is overridden.
    EXPECT_EQ(Named(merged, "Speed")->group, Id("Motion"));
    // Weight keeps its default of 5 because it is not per-instance.
    EXPECT_EQ(*Named(merged, "Weight")->value.Get<float>(), 5.0f);
    // The first entry of that name has another type: it decides, the later matching one is not used.
    EXPECT_EQ(*Named(merged, "Colour")->value.Get<Color>(), Color(1, 1, 1, 1));
    EXPECT_EQ(Named(merged, "Undeclared"), nullptr);

    // The merged model shares the placed object's pooled value.
    const auto* mergedModel = Named(merged, "Model")->value.Get<SceneModelValue>();
    EXPECT_EQ(mergedModel->Get().path, Id("placed.fbx"));
    // The merged entry holds the same pooled object as the placed object, so two holders give a
    // reference count of 2.
    EXPECT_EQ(mergedModel->GetObject(), placed.properties[4].value.Get<SceneModelValue>()->GetObject());
    EXPECT_EQ(mergedModel->GetReferenceCount(), 2u);

    // With no overrides every default stays, including the definition's model path.
    const SceneObject plain = PlacedOrb(json::array());
    merged.clear();
    SceneObjectDefinition::MergeOverrides(plain, manager, merged);
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(Named(merged, "Model")->value.Get<SceneModelValue>()->Get().path, Id("default.fbx"));

    // An unknown definition and the empty id both give an empty result rather than an error.
    for (const char* definition : { "Unknown", "" })
    {
        SceneObject other;
        other.definition = Id(definition);
        merged.clear();
        SceneObjectDefinition::MergeOverrides(other, manager, merged);
        EXPECT_TRUE(merged.empty()) << definition;
    }
}

TEST(ObjectDefinitions, UnknownTypesAreSkippedWithALine)
{
    GameRoot root;
    // Matrix is not a known property type: the file still loads and only entry A is dropped.
    root.Write("Odd.kvo", R"({"parent-object-definition": "", "properties": [
        {"name": "A", "is-dynamic": false, "is-per-instance": false, "type": "Matrix", "value": 1},
        {"name": "B", "is-dynamic": false, "is-per-instance": false, "type": "Int", "value": 2}]})");
    SceneObjectDefinition definition;
    testing::internal::CaptureStdout();
    LoadObjectDefinition(definition, "Odd.kvo");
    const std::string output = testing::internal::GetCapturedStdout();
    // The printed line names both the type and the file, so the bad entry can be traced.
    EXPECT_NE(output.find("Matrix"), std::string::npos) << output;
    EXPECT_NE(output.find("Odd.kvo"), std::string::npos) << output;
    ASSERT_EQ(definition.properties.size(), 1u);
    EXPECT_EQ(definition.properties[0].name, Id("B"));
}

TEST(ObjectDefinitions, DamagedFilesAreRefusedNamingTheFileAndTheField)
{
    // Each pair is file content and the reason expected after "is refused: ". They cover a parse
    // error, a missing or mistyped parent, a property that is not an object, a missing flag, a
    // value of the wrong type and a collider number out of range.
    const std::pair<const char*, const char*> cases[] = {
        { "{", "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; expected string literal" },
        { "{}", R"("parent-object-definition" is refused: type must be string, but is null)" },
        { R"({"parent-object-definition": 4})", R"("parent-object-definition" is refused: type must be string, but is number)" },
        { R"({"parent-object-definition": "", "properties": [3]})", R"("properties" is refused: cannot use value() with number)" },
        { R"({"parent-object-definition": "", "properties": [{"name": "A", "is-per-instance": true, "type": "Int"}]})", R"("A" is refused: type must be boolean, but is null)" },
        { R"({"parent-object-definition": "", "properties": [{"name": "A", "is-dynamic": true, "is-per-instance": true, "type": "Int", "value": "x"}]})", R"("A" must be a whole number, not "x")" },
        { R"({"parent-object-definition": "", "properties": [{"name": "Collider", "is-dynamic": true, "is-per-instance": false, "type": "Collider - Box",
              "value": {"offsetSize": [1.8e19, 1], "position": [0, 0]}}]})", R"("Collider" must be a number from -1000000 to 1000000, not 1.8e+19)" },
    };
    for (const auto& [content, reason] : cases)
    {
        // Every case gets a fresh root and manager, so the expected message can name this root's
        // Broken.kvo and no earlier case can leave a definition behind.
        GameRoot root;
        root.Write("Broken.kvo", content);
        SceneObjectDefinitionManager manager;
        try
        {
            manager.DiscoverFiles(root.Path().string());
            ADD_FAILURE() << content << " was accepted";
        }
        catch (const std::runtime_error& anError)
        {
            EXPECT_EQ(std::string(anError.what()), "Object definition file " + (root.Path() / "Broken.kvo").string() + " is refused: " + reason);
        }
        // A refused file leaves nothing registered in the manager.
        EXPECT_EQ(manager.GetCount(), 0u);
    }

    GameRoot root;
    SceneObjectDefinition missing;
    try
    {
        // A missing file throws with "not found" rather than "is refused".
        LoadObjectDefinition(missing, "nowhere/Ghost.kvo");
        ADD_FAILURE() << "a missing definition file was read";
    }
    catch (const std::runtime_error& anError)
    {
        EXPECT_EQ(std::string(anError.what()), "Object definition file " + (root.Path() / "nowhere/Ghost.kvo").string() + " not found");
    }
    // Even after the failure, the name has already been taken from the path's stem.
    EXPECT_EQ(missing.name, Id("Ghost"));

    SceneObjectDefinitionManager manager;
    // A discovery folder that does not exist surfaces as the filesystem library's own error type.
    EXPECT_THROW(manager.DiscoverFiles((root.Path() / "absent").string()), std::filesystem::filesystem_error);
}

TEST(ObjectDefinitions, DeepNestingIsRefusedBeforeAnyValueIsRead)
{
    // The library parses any depth; reading and copying values recurse once per level.
    GameRoot root;
    // 100000 nested brackets reach far past the 64-level limit that the message reports.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    root.Write("Deep.kvo", R"({"parent-object-definition": "", "properties": [{"name": "A", "is-dynamic": true, "is-per-instance": true, "type": "Int", "value": )" +
                               deep + "}]}");
    SceneObjectDefinitionManager manager;
    // Output is captured only to keep it out of the test log; its text is not checked.
    testing::internal::CaptureStdout();
    try
    {
        manager.DiscoverFiles(root.Path().string());
        ADD_FAILURE() << "deep nesting was accepted";
    }
    catch (const std::runtime_error& anError)
    {
        // This message is the path, a colon and the reason, without the "Object definition file
        // ... is refused" wording the other refusals carry.
        EXPECT_EQ(std::string(anError.what()), (root.Path() / "Deep.kvo").string() + ": JSON nested deeper than 64 levels");
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.GetCount(), 0u);
}
