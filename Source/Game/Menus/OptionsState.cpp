/*
 * Draws a centred background box with a single button on it. Clicks go to the button registry, and
 * CloseMenu pops this state off the stack.
 */
#include "Menus/OptionsState.h"

#include "Core/GameContext.h"
#include "Screens/MenuSupport.h"
#include "Screens/StateStack.h"

#include "mire/graphics/GraphicsServices.h"

#include <cstdio>

OptionsState::OptionsState(StateStack* aStateStack, GameContext& aContext)
    : myStateStack(aStateStack), myContext(&aContext)
{
    const Vela::Vector2<float> centre{ Vela::GraphicsServices::GetRenderWidth() / 2.0f, Vela::GraphicsServices::GetRenderHeight() / 2.0f };
    myBackground = MakeUISprite("Sprites/UI/T_UI_Options_BackgroundBox.png", centre);
    // The button's callback only prints a line to standard output.
    myRegistry.AddButtonScaled("volume", centre, "sprites/UI/T_UI_Main_Volume.png", [] { std::printf("VOLUME\n"); });
}

// Nothing changes over time, so updating does nothing.
void OptionsState::Update(const UpdateContext&) {}

void OptionsState::Render(uint32_t aPass)
{
    DrawScreenPass(aPass, myContext->cameraController, [this](Vela::SpriteDrawer& aDrawer, Vela::GraphicsStateStack&) {
        DrawSingleSprite(aDrawer, myBackground);
        myRegistry.Render(aDrawer);
    });
}

bool OptionsState::OnInput(InputAction anAction, const InputEvent& anEvent)
{
    switch (anAction)
    {
    case InputAction::CloseMenu:
        // Pops whatever state is on top of the stack, which is expected to be this screen.
        myStateStack->Pop();
        return true;
    case InputAction::Click:
        // Reports the click as handled whether or not a widget was hit.
        myRegistry.OnClick({ anEvent.x, anEvent.y });
        return true;
    default:
        return false;
    }
}
