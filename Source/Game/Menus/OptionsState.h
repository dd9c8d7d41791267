/*
 * Declares a state that draws its background box and registry widgets in a screen pass, and
 * handles only two inputs: a click and closing the menu.
 */
#pragma once
// A small stand-alone options screen with one button.
#include "Screens/State.h"
#include "Screens/UIElement.h"

class StateStack;
struct GameContext;

class OptionsState : public State
{
public:
    OptionsState(StateStack* aStateStack, GameContext& aContext);

    void Update(const UpdateContext& aContext) override;
    void Render(uint32_t aPass) override;
    bool OnInput(InputAction anAction, const InputEvent& anEvent) override;

private:
    UISprite myBackground;
    StateStack* myStateStack = nullptr;
    GameContext* myContext = nullptr;
};
