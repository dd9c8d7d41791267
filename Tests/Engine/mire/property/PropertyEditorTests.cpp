#include "PropertyTestSupport.h"

#include "mire/property/PropertyEditorRows.h"
#include "Support/HeadlessImGui.h"

#include <imgui.h>
#include <string>

using namespace Vela;
using nlohmann::json;
using VelaTest::Read;

using VelaTest::HeadlessImGui;

TEST(PropertyEditors, EveryTypeDrawsWithAndWithoutALabelAndReportsNoChangeUntouched)
{
    HeadlessImGui imgui;
    std::vector<Property> values = {
        Read("Bool", true), Read("Int", 3), Read("Float", 1.5), Read("Float2", { 1, 2 }), Read("Float3", { 1, 2, 3 }),
        Read("Float4", { 1, 2, 3, 4 }), Read("Color", { 1, 0, 0, 1 }), Read("StringId", "name"), Read("Pose", nullptr),
        Read("Collider - Box", { 1, 2, 0, true, 3, 4 }),
        Read("Button", { { "height", 1 }, { "width", 2 }, { "x", 0 }, { "y", 0 }, { "z", 0 }, { "function_path", "Play" } }),
        Read("Model", { { "path", "m.fbx" } }), Read("Sprite", { { "texturePath", "s.dds" } }),
        Read("Scene", { { "scene_path", "a.kvs" } }), Read("Animation Clip", { { "clip_path", "c.kvac" } }),
    };
    std::vector<json> before;
    for (const Property& value : values)
    {
        before.push_back(VelaTest::Write(value));
    }

    int changes = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        imgui.Frame([&] {
            PropertyEditorSkipNextNameSeparator();
            PropertyEditorSkipNextValueSeparator();
            int index = 0;
            for (Property& value : values)
            {
                ImGui::PushID(index++);
                changes += value.GetType()->DrawEditor(value.GetStorage(), value.GetType()->GetDisplayName(), "Help text") ? 1 : 0;
                changes += value.GetType()->DrawEditor(value.GetStorage(), "No tooltip", nullptr) ? 1 : 0;
                ImGui::PopID();
            }
            for (Property& value : values)
            {
                PropertyEditorBeginValue(true);
                PropertyEditorEndValue(true);
                ImGui::PushID(index++);
                changes += value.GetType()->DrawEditor(value.GetStorage(), nullptr, nullptr) ? 1 : 0;
                ImGui::PopID();
            }
        });
    }
    EXPECT_EQ(changes, 0);
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(VelaTest::Write(values[i]), before[i]) << values[i].GetType()->GetDisplayName();
    }
    // Drawing a pooled value does not make it unique.
    EXPECT_EQ(values[11].Get<SceneModelValue>()->GetReferenceCount(), 1u);
}

TEST(PropertyEditors, TextEditorInternsWhatWasTyped)
{
    HeadlessImGui imgui;
    Property text = Read("StringId", "ab");
    bool changed = false;
    auto draw = [&](bool aFocus) {
        imgui.Frame([&] {
            PropertyEditorBeginValue(false);
            PropertyEditorEndValue(false);
            if (aFocus)
            {
                ImGui::SetKeyboardFocusHere();
            }
            changed = text.GetType()->DrawEditor(text.GetStorage(), nullptr, nullptr) || changed;
        });
    };
    draw(true);
    draw(false);
    ImGui::GetIO().AddInputCharacter('c');
    draw(false);
    draw(false);
    EXPECT_TRUE(changed);
    // Focusing the field selects its text, so the typed character replaces it.
    EXPECT_STREQ(text.Get<StringId>()->GetString(), "c");
}

TEST(PropertyEditors, ModelTextureTreeDrawsSlotRowsAndStaysBalanced)
{
    HeadlessImGui imgui;
    SceneModel model;
    model.textures[0][1] = StringRegistry::RegisterOrGetString("normal.dds");
    const std::string_view oneMesh[] = { "Body" };
    const std::string_view manyMeshes[] = { "A", "B", "C", "D", "E" };
    // With a hook installed the "Set From AssetBrowser" buttons are drawn too; unclicked they change nothing.
    SetAssetBrowserHook([](StringId& aSelection) { aSelection = StringRegistry::RegisterOrGetString("picked.dds"); });
    bool changed = false;
    for (int frame = 0; frame < 2; ++frame)
    {
        imgui.Frame([&] {
            const ImGuiID before = ImGui::GetID("probe");
            ImGui::SetNextItemOpen(true);
            changed = DrawSceneModelTextureRows(model, oneMesh) || changed;
            ImGui::SetNextItemOpen(true);
            ImGui::PushID("many");
            changed = DrawSceneModelTextureRows(model, manyMeshes) || changed;
            ImGui::PopID();
            changed = DrawSceneModelTextureRows(model, {}) || changed;
            EXPECT_EQ(ImGui::GetID("probe"), before);
        });
    }
    SetAssetBrowserHook(nullptr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(model.textures[0][1], StringRegistry::RegisterOrGetString("normal.dds"));
}

namespace
{
    // Lets go of an asset-browser payload (a path as NUL-terminated text, dragged in from outside the
    // editors) over aPoint: a frame holding it there, a frame releasing it, a frame after the drop.
    template <typename Body>
    void DropAt(HeadlessImGui& anImGui, ImVec2 aPoint, const char* aType, const std::string& aPath, Body&& aBody)
    {
        ImGuiIO& io = ImGui::GetIO();
        // A press beside an item would otherwise start moving the editors' window.
        io.ConfigWindowsMoveFromTitleBarOnly = true;
        io.MousePos = aPoint;
        for (const int frame : { 0, 1, 2 })
        {
            io.MouseDown[0] = frame == 0;
            anImGui.Frame([&] {
                if (frame < 2 && ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceExtern | ImGuiDragDropFlags_SourceNoPreviewTooltip))
                {
                    ImGui::SetDragDropPayload(aType, aPath.c_str(), aPath.size() + 1);
                    ImGui::EndDragDropSource();
                }
                aBody();
            });
        }
    }

    // Where a drop of aType lands on what aBody draws: the path text sits at the start of the value
    // column (indented under a tree node), in one of the first rows; tried from below the title bar
    // down until aLanded says the drop arrived.
    template <typename Body, typename Landed>
    ImVec2 FindDropTarget(HeadlessImGui& anImGui, const char* aType, const std::string& aPath, Body&& aBody, Landed&& aLanded)
    {
        for (float y = 30.0f; y < 200.0f; y += 3.0f)
            for (const float x : { 612.0f, 632.0f })
            {
                const ImVec2 point(x, y);
                DropAt(anImGui, point, aType, aPath, aBody);
                if (aLanded())
                    return point;
            }
        ADD_FAILURE() << "no drop target took " << aType;
        return ImVec2(-1.0f, -1.0f);
    }
}

TEST(PropertyEditors, AssetBrowserDropsStoreTheirPathOnlyOnATargetOfTheirType)
{
    HeadlessImGui imgui;
    const auto dropOnto = [&](Property& aValue, const char* aPathKey, const char* aType, const std::string& aPath) {
        const auto draw = [&] { aValue.GetType()->DrawEditor(aValue.GetStorage(), "Asset", nullptr); };
        const ImVec2 target = FindDropTarget(imgui, aType, aPath, draw, [&] { return VelaTest::Write(aValue)[aPathKey] == aPath; });
        // A payload of another type, let go at the same spot, is refused.
        DropAt(imgui, target, ".png", "textures/wrong.png", draw);
        EXPECT_EQ(VelaTest::Write(aValue)[aPathKey], aPath) << aType;
    };
    Property scene = Read("Scene", { { "scene_path", "a.kvs" } });
    dropOnto(scene, "scene_path", ".kvs", "scenes/forest.kvs");
    Property clip = Read("Animation Clip", { { "clip_path", "c.kvac" } });
    dropOnto(clip, "clip_path", ".kvac", "clips/run.kvac");
    Property model = Read("Model", { { "path", "m.fbx" } });
    dropOnto(model, "path", ".fbx", "models/missing_box.fbx");

    // A model's texture slot takes ".dds" only: a model dropped on it changes nothing.
    SceneModel textured;
    const std::string_view oneMesh[] = { "Body" };
    const auto drawSlots = [&] {
        // Kept open through its stored state: the slot rows are drawn only inside the "Textures" node.
        ImGui::GetStateStorage()->SetInt(ImGui::GetID("Textures"), 1);
        DrawSceneModelTextureRows(textured, oneMesh);
    };
    const std::string colour = "textures/bark_C.dds";
    const ImVec2 slot = FindDropTarget(imgui, ".dds", colour, drawSlots,
                                       [&] { return textured.textures[0][0] == StringRegistry::RegisterOrGetString(colour); });
    DropAt(imgui, slot, ".fbx", "models/box.fbx", drawSlots);
    EXPECT_EQ(textured.textures[0][0], StringRegistry::RegisterOrGetString(colour));
    EXPECT_EQ(textured.textures[0][1], StringId()) << "only the slot under the mouse";
}
