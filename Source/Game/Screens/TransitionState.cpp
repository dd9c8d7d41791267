/*
 * Draws a sprite the size of the render target whose alpha eases toward 1 while covering and
 * toward 0 while revealing, the fade that the state stack puts over other screens. Cover and
 * Reveal pick the direction, set the starting alpha and set the speed. Update moves the alpha each
 * frame, Render draws the sprite in pass 1 only, and IsFinished compares the alpha with a finish
 * threshold for the current direction. Input that reaches it is ignored.
 */
#include "Screens/TransitionState.h"

#include "Camera/CameraController.h"
#include "Core/GameContext.h"

#include "mire/core/Engine.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsStateStack.h"
#include "mire/graphics/RenderStates.h"
#include "mire/texture/TextureManager.h"

TransitionState::TransitionState(StateStack* aStateStack, GameContext& aContext)
    : myStateStack(aStateStack)
    , myContext(&aContext)
{
    Vela::Engine& engine = *Vela::Engine::GetInstance();
    mySpriteData.myColorTexture = engine.myTextureManager->GetTexture(TEXTURE);
    // Sized once: the overlay keeps covering the render target it was made for.
    const float width = static_cast<float>(engine.myConfiguration.myRenderWidth);
    const float height = static_cast<float>(engine.myConfiguration.myRenderHeight);
    mySprite.myPivot = { 0.5f, 0.5f };
    mySprite.mySize = { width, height };
    // With a centre pivot at the centre of the render target, the sprite spans it from edge to
    // edge.
    mySprite.myPosition = { width * 0.5f, height * 0.5f };
    // Opaque white until a fade sets its colour and starting alpha.
    mySprite.myColor = { 1.0f, 1.0f, 1.0f, 1.0f };
}

void TransitionState::Update(const UpdateContext& aContext)
{
    float& alpha = mySprite.myColor.a;
    if (myReveal)
    {
        // Each frame removes a share of what is left. At speed 2 and 0.016 s, alpha 1 becomes
        // 0.968, then about 0.937. It only nears 0, so IsFinished stops at a threshold instead.
        alpha -= alpha * aContext.deltaTime * mySpeed;
    }
    if (myCover)
    {
        // The mirror step toward 1. With the same numbers, alpha 0 becomes 0.032, then about
        // 0.063.
        alpha += (1.0f - alpha) * aContext.deltaTime * mySpeed;
    }
}

void TransitionState::Render(uint32_t aPass)
{
    if (aPass != 1)
    {
        return;
    }
    Vela::GraphicsEngine& graphics = *Vela::Engine::GetInstance()->myGraphicsEngine;
    Vela::GraphicsStateStack& states = *graphics.GetGraphicsStateStack();
    // Pushed so that the camera, depth and blend states set below are undone by the matching Pop.
    states.Push();
    states.SetCamera(myContext->cameraController->GetOrthographicCamera());
    states.SetDepthStencilState(Vela::DepthStencilState_ReadOnlyLessEqual);
    states.SetBlendState(Vela::BlendState_AlphaBlend);
    {
        Vela::SpriteBatchScope batch = graphics.GetSpriteDrawer()->BeginBatch(mySpriteData);
        batch.Draw(mySprite);
    }
    states.SetBlendState(Vela::BlendState_Disabled);
    states.Pop();
}

bool TransitionState::OnInput(InputAction, const InputEvent&)
{
    return false;
}

void TransitionState::Cover(const Vela::Vector3<float>& aColor, float aSpeed)
{
    // The direction is set before StartFade because StartFade reads it to choose the starting
    // alpha.
    SetCover();
    StartFade();
    SetColor(aColor.x, aColor.y, aColor.z);
    mySpeed = aSpeed;
}

void TransitionState::Reveal(float aSpeed)
{
    SetReveal();
    StartFade();
    mySpeed = aSpeed;
}

void TransitionState::StartFade()
{
    if (myReveal)
    {
        mySprite.myColor.a = 1.0f;
    }
    if (myCover)
    {
        mySprite.myColor.a = 0.0f;
    }
}

void TransitionState::SetColor(float aRed, float aGreen, float aBlue)
{
    mySprite.myColor.r = aRed;
    mySprite.myColor.g = aGreen;
    mySprite.myColor.b = aBlue;
}

bool TransitionState::IsFinished() const
{
    if (myReveal)
    {
        return mySprite.myColor.a <= REVEAL_FINISHED_ALPHA;
    }
    if (myCover)
    {
        return mySprite.myColor.a >= COVER_FINISHED_ALPHA;
    }
    // With neither direction set, nothing is fading.
    return true;
}
