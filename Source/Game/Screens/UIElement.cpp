/*
 * Builds the menu widgets on two small helpers: one fetches a texture through the graphics
 * services' texture manager, and the other makes a sprite instance centred on a position.
 * MapWindowToCanvas turns mouse positions into canvas points, which Contains tests against a
 * widget's scaled rectangle. A button runs its callback on a click inside it. A slider turns the
 * horizontal distance from its fill's left edge into a value in [0, 1], stretches the fill to
 * match and reports the value. Its starting value comes from the sound manager's volume for its
 * kind.
 */
#include "Screens/UIElement.h"

#include "Sound/SoundManager.h"

#include "mire/core/Engine.h"
#include "mire/core/WindowsWindow.h"
#include "mire/graphics/GraphicsServices.h"
#include "mire/texture/Texture.h"
#include "mire/texture/TextureManager.h"

#include "Platform/window/NativeWindow.h"

#include <algorithm>
#include <optional>

namespace
{
    const Vela::Texture* LoadUITexture(const char* aTexturePath)
    {
        Vela::TextureManager* textureManager = Vela::GraphicsServices::GetTextureManager();
        // Null when there is no texture manager or no path; SizeOf then gives (0, 0).
        return textureManager && aTexturePath ? textureManager->GetTexture(aTexturePath) : nullptr;
    }

    Vela::Vector2<float> SizeOf(const Vela::Texture* aTexture)
    {
        if (!aTexture)
            return { 0.0f, 0.0f };
        const Vela::TextureSize size = aTexture->GetSize();
        return { static_cast<float>(size.width), static_cast<float>(size.height) };
    }

    Vela::SpriteInstance MakeCentredInstance(const Vela::Vector2<float>& aPosition, const Vela::Vector2<float>& aSize,
                                             const Vela::Vector2<float>& aScale)
    {
        Vela::SpriteInstance instance;
        instance.myPosition = aPosition;
        instance.myPivot = { 0.5f, 0.5f };
        instance.mySize = aSize;
        instance.myScale = aScale;
        return instance;
    }

    // The sound manager's volume that a slider of this kind shows; null for unknown kinds.
    std::optional<float> VolumeOfKind(int32_t aKind)
    {
        const SoundManager& soundManager = SoundManager::GetInstance();
        switch (aKind)
        {
        case UISliderKind_Master: return soundManager.GetMasterVolume();
        case UISliderKind_Sfx: return soundManager.GetEffectsVolume();
        case UISliderKind_Music: return soundManager.GetMusicVolume();
        default: return std::nullopt;
        }
    }
}

Vela::Vector2<float> GetTextureSize(const char* aTexturePath)
{
    return SizeOf(LoadUITexture(aTexturePath));
}

UISprite MakeUISprite(const char* aTexturePath, const Vela::Vector2<float>& aPosition, const Vela::Vector2<float>& aSize)
{
    UISprite sprite;
    sprite.mySharedData.myColorTexture = LoadUITexture(aTexturePath);
    // A missing texture with a (0, 0) request gives a sprite with no area. Contains then holds no
    // point, because its edges are strict.
    const bool useTextureSize = aSize.x == 0.0f && aSize.y == 0.0f;
    sprite.myInstance = MakeCentredInstance(aPosition, useTextureSize ? SizeOf(sprite.mySharedData.myColorTexture) : aSize,
                                            { 1.0f, 1.0f });
    return sprite;
}

void DrawSingleSprite(Vela::SpriteDrawer& aSpriteDrawer, const Vela::SpriteSharedData& aSharedData,
                      const Vela::SpriteInstance& anInstance)
{
    Vela::SpriteBatchScope batch = aSpriteDrawer.BeginBatch(aSharedData);
    batch.Draw(anInstance);
}

Vela::Vector2<float> MapWindowToCanvas(const Vela::Vector2<float>& aMousePosition, const Vela::Vector2<float>& aWindowSize)
{
    // A minimised window has no area: nothing on the canvas can be under the mouse.
    if (aWindowSize.x <= 0.0f || aWindowSize.y <= 0.0f)
        return { -1.0f, -1.0f };
    // Example: a client area of 800 x 450 with the mouse at (400, 0), its top centre, gives (800,
    // 900). The y axis is flipped because the canvas grows upward.
    return { aMousePosition.x / aWindowSize.x * UI_CANVAS_SIZE.x,
             UI_CANVAS_SIZE.y - aMousePosition.y / aWindowSize.y * UI_CANVAS_SIZE.y };
}

Vela::Vector2<float> MapWindowToCanvas(const Vela::Vector2<float>& aMousePosition)
{
    // The mouse is measured in the client area; the engine's window size is the outer rectangle,
    // frame and title bar included, once the window has been resized.
    const Vela::Engine* engine = Vela::Engine::GetInstance();
    Vela::Platform::Rect client;
    // With no engine, no window or no client rectangle, the no-area path is taken.
    if (!engine || !engine->myWindow || !Vela::Platform::GetClientRect(engine->myWindow->GetHandle(), client))
        return MapWindowToCanvas(aMousePosition, { 0.0f, 0.0f });
    return MapWindowToCanvas(aMousePosition, { static_cast<float>(client.right - client.left),
                                               static_cast<float>(client.bottom - client.top) });
}

// ---- UIElement

UIElement::UIElement(const Vela::Vector2<float>& aPosition, const char* aTexturePath, const Vela::Vector2<float>& aSize,
                     const Vela::Vector2<float>& aScale)
{
    const UISprite sprite = MakeUISprite(aTexturePath, aPosition, aSize);
    mySharedData = sprite.mySharedData;
    myInstance = sprite.myInstance;
    // MakeUISprite leaves a scale of 1, and the caller's scale replaces it. A (0, 0) request fills
    // in only the size from the texture.
    myInstance.myScale = aScale;
}

bool UIElement::Contains(const Vela::Vector2<float>& aPoint) const
{
    const float halfWidth = myInstance.mySize.x * myInstance.myScale.x / 2.0f;
    const float halfHeight = myInstance.mySize.y * myInstance.myScale.y / 2.0f;
    // Example: centre (800, 450), size (200, 100) and scale (1, 1) accept x in (700, 900) and y in
    // (400, 500). A point on an edge is outside.
    return myInstance.myPosition.x - halfWidth < aPoint.x && aPoint.x < myInstance.myPosition.x + halfWidth &&
           myInstance.myPosition.y - halfHeight < aPoint.y && aPoint.y < myInstance.myPosition.y + halfHeight;
}

// ---- UIButton

UIButton::UIButton(const Vela::Vector2<float>& aPosition, const char* aTexturePath, std::function<void()> aCallback,
                   const Vela::Vector2<float>& aSize, const Vela::Vector2<float>& aScale)
    : UIElement(aPosition, aTexturePath, aSize, aScale), myCallback(std::move(aCallback))
{
}

bool UIButton::IsClickable(const Vela::Vector2<float>& aPoint) const
{
    // A button without a callback is never clickable here, so it never shows as hovered, although
    // Click still reports a point inside it.
    return Contains(aPoint) && myCallback;
}

bool UIButton::Click(const Vela::Vector2<float>& aPoint)
{
    if (!Contains(aPoint))
        return false;
    if (myCallback)
        myCallback();
    return true;
}

void UIButton::Render(Vela::SpriteDrawer& aSpriteDrawer) const
{
    DrawSingleSprite(aSpriteDrawer, mySharedData, myInstance);
}

// ---- UISlider

UISlider::UISlider(const Vela::Vector2<float>& aPosition, const char* aBarTexturePath, const char* aFillTexturePath,
                   int32_t aKind, std::function<void(float)> aCallback, const Vela::Vector2<float>& aFillOffset,
                   const Vela::Vector2<float>& aSize, const Vela::Vector2<float>& aScale)
    : UIElement(aPosition, aBarTexturePath, aSize, aScale),
      myCallback(std::move(aCallback)),
      myFillOffset(aFillOffset),
      myFullScale(aScale),
      myKind(aKind)
{
    myFill.mySharedData.myColorTexture = LoadUITexture(aFillTexturePath);
    // The fill is anchored at the bar's position plus the offset scaled like the bar. Position
    // (800, 450), scale (1, 1) and offset (-240, -40) put it at (560, 410).
    myFill.myInstance = MakeCentredInstance({ aPosition.x + aScale.x * aFillOffset.x, aPosition.y + aScale.y * aFillOffset.y },
                                            SizeOf(myFill.mySharedData.myColorTexture), aScale);
    // The fill grows to the right from its left edge.
    myFill.myInstance.myPivot = { 0.0f, 0.5f };
    // Only the value is taken here. The fill keeps the full scale it was built with until
    // ShowValue runs through Refresh or SetValue.
    if (const std::optional<float> volume = VolumeOfKind(aKind))
        myValue = *volume;
}

void UISlider::Drag(const Vela::Vector2<float>& aPoint)
{
    // The bar's rectangle, not the fill's, decides whether the point counts.
    if (!Contains(aPoint))
        return;
    // Example: a fill whose left edge is at 560 and whose full width is 480 takes a point at x 800
    // as 0.5. A point left of 560 gives a negative value, which becomes 0.
    const float fullWidth = myFullScale.x * myFill.myInstance.mySize.x;
    // A fill without width has no position along it to take.
    if (fullWidth == 0.0f)
        return;
    // Clamped to the bar's ends by SetValue.
    SetValue((aPoint.x - myFill.myInstance.myPosition.x) / fullWidth);
}

void UISlider::SetValue(float aValue)
{
    const float value = std::clamp(aValue, 0.0f, 1.0f);
    // An unchanged value neither redraws nor calls back, so holding the mouse still, or stepping
    // past an end, reports nothing new.
    if (value == myValue)
        return;
    myValue = value;
    ShowValue(value);
    if (myCallback)
        myCallback(value);
}

void UISlider::Step(float aDelta)
{
    // At 0.95, a step of 0.1 gives 1.0 after clamping, and a further step changes nothing.
    SetValue(myValue + aDelta);
}

void UISlider::Refresh()
{
    // A kind with no volume leaves the fill as it is.
    if (const std::optional<float> volume = VolumeOfKind(myKind))
        ShowValue(*volume);
}

// Example: a value of 0.5 with a full x scale of 2 sets the fill's x scale to 1, half the length
// of a full fill.
void UISlider::ShowValue(float aValue)
{
    // The full scale is the bar's length: a value of 1 fills the bar, whatever the slider's scale.
    myFill.myInstance.myScale.x = aValue * myFullScale.x;
}

void UISlider::SetKnobHighlight(float anAlpha)
{
    // The highlight lives in the fill's alpha, so it changes only the fill and leaves the bar
    // alone.
    myFill.myInstance.myColor.a = anAlpha;
}

void UISlider::Render(Vela::SpriteDrawer& aSpriteDrawer) const
{
    // The fill is drawn first and the bar after it.
    DrawSingleSprite(aSpriteDrawer, myFill);
    DrawSingleSprite(aSpriteDrawer, mySharedData, myInstance);
}
