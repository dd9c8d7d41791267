/*
 * Keeps a screen's buttons and sliders in two hash maps keyed by the string registry's id for each
 * name, and owns the widgets through unique pointers. Each call maps the mouse position into the
 * canvas once and then tests the widgets one by one, skipping hidden ones for hover and clicks.
 * Iteration follows the maps' bucket order. When shown widgets overlap, which one answers a hover
 * or a click, and the order of drawing, depend on that order and not on the order of adding.
 */
#include "Screens/UIElementRegistry.h"

#include "mire/drawers/SpriteShader.h"
#include "mire/graphics/GraphicsStateStack.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <stdexcept>

namespace
{
    // With a maximum load factor of 1, eight buckets hold up to eight widgets per map before a
    // rehash, which can change the iteration order.
    constexpr size_t INITIAL_BUCKETS = 8;

    template <typename Map>
    auto& FindOrThrow(Map& aMap, std::string_view aKey)
    {
        // The lookup registers the name if it is new. A name with no widget then throws, with the
        // message that unordered_map::at uses.
        const auto found = aMap.find(Vela::StringRegistry::RegisterOrGetString(aKey));
        if (found == aMap.end())
            throw std::out_of_range("invalid unordered_map<K, T> key");
        return *found->second;
    }
}

std::unique_ptr<Vela::SpriteShader> MakeHighlightShader()
{
    auto shader = std::make_unique<Vela::SpriteShader>();
    // On a failed Init, the unique pointer frees the shader and callers get null.
    if (!shader->Init("shaders/instanced_sprite_shader_VS", "shaders/SH_UI_highlight_PS"))
        return nullptr;
    return shader;
}

UIElementRegistry::UIElementRegistry()
{
    myButtons.max_load_factor(1.0f);
    myButtons.rehash(INITIAL_BUCKETS);
    mySliders.max_load_factor(1.0f);
    mySliders.rehash(INITIAL_BUCKETS);
}

void UIElementRegistry::AddButton(std::string_view aKey, const Vela::Vector2<float>& aPosition, const char* aTexturePath,
                                  std::function<void()> aCallback, const Vela::Vector2<float>& aSize,
                                  const Vela::Vector2<float>& aScale)
{
    auto button = std::make_unique<UIButton>(aPosition, aTexturePath, std::move(aCallback), aSize, aScale);
    myButtons.try_emplace(Vela::StringRegistry::RegisterOrGetString(aKey), std::move(button));
}

void UIElementRegistry::AddButtonScaled(std::string_view aKey, const Vela::Vector2<float>& aPosition, const char* aTexturePath,
                                        std::function<void()> aCallback)
{
    // A (0, 0) size takes the texture's pixel size, at scale 1.
    AddButton(aKey, aPosition, aTexturePath, std::move(aCallback), { 0.0f, 0.0f }, { 1.0f, 1.0f });
}

void UIElementRegistry::AddSlider(std::string_view aKey, const Vela::Vector2<float>& aPosition, const char* aBarTexturePath,
                                  const char* aFillTexturePath, int32_t aKind, std::function<void(float)> aCallback,
                                  const Vela::Vector2<float>& aSize, const Vela::Vector2<float>& aScale)
{
    // Every slider in a registry gets the same fill offset, which each slider scales by its own
    // scale.
    auto slider = std::make_unique<UISlider>(aPosition, aBarTexturePath, aFillTexturePath, aKind, std::move(aCallback),
                                             mySliderFillOffset, aSize, aScale);
    mySliders.try_emplace(Vela::StringRegistry::RegisterOrGetString(aKey), std::move(slider));
}

UIButton& UIElementRegistry::GetButton(std::string_view aKey)
{
    return FindOrThrow(myButtons, aKey);
}

UISlider& UIElementRegistry::GetSlider(std::string_view aKey)
{
    return FindOrThrow(mySliders, aKey);
}

UIButton* UIElementRegistry::GetHovered(const Vela::Vector2<float>& aMousePosition)
{
    const Vela::Vector2<float> point = MapWindowToCanvas(aMousePosition);
    for (auto& [key, button] : myButtons)
    {
        // IsClickable also requires a callback, so a shown button without one is passed over.
        if (!button->IsHidden() && button->IsClickable(point))
            return button.get();
    }
    return nullptr;
}

bool UIElementRegistry::OnClick(const Vela::Vector2<float>& aMousePosition)
{
    const Vela::Vector2<float> point = MapWindowToCanvas(aMousePosition);
    for (auto& [key, button] : myButtons)
    {
        // A shown button under the point ends the search even without a callback, because Click
        // reports any point inside it.
        if (!button->IsHidden() && button->Click(point))
            return true;
    }
    for (auto& [key, slider] : mySliders)
    {
        if (!slider->IsHidden() && slider->Contains(point))
        {
            // Drag repeats the hit test and turns the point into the slider's value.
            slider->Drag(point);
            return true;
        }
    }
    return false;
}

void UIElementRegistry::Render(Vela::SpriteDrawer& aSpriteDrawer) const
{
    for (const auto& [key, button] : myButtons)
        button->Render(aSpriteDrawer);
    for (const auto& [key, slider] : mySliders)
        slider->Render(aSpriteDrawer);
}

void UIElementRegistry::RenderHighlighted(Vela::SpriteDrawer& aSpriteDrawer, Vela::GraphicsStateStack& aStateStack) const
{
    for (const auto& [key, button] : myButtons)
    {
        // Set before each button, since each button draws in its own batch. The sliders follow
        // with whatever parameters the last button left.
        aStateStack.SetCustomShaderParameters(button->myHighlightColor);
        button->Render(aSpriteDrawer);
    }
    for (const auto& [key, slider] : mySliders)
        slider->Render(aSpriteDrawer);
}

void UIElementRegistry::SetButtonShader(Vela::SpriteShader* aShader)
{
    for (auto& [key, button] : myButtons)
        button->SetCustomShader(aShader);
}

void UIElementRegistry::RefreshSliders()
{
    for (auto& [key, slider] : mySliders)
        slider->Refresh();
}
