/*
 * Fills the screen table with one state for each StateId listed here, each built with the stack
 * and the shared context and stored at its id's index so a screen is found by indexing the array
 * with its id. Any slot not named here keeps what it held.
 */
#include "Screens/ScreenSet.h"

#include "Menus/EndingState.h"
#include "Menus/InGameMenuState.h"
#include "Menus/MainMenuState.h"
#include "Menus/OptionsState.h"
#include "Screens/GameState.h"
#include "Screens/LogoState.h"
#include "Screens/OpeningState.h"
#include "Screens/TransitionState.h"

void BuildScreens(StateStack& aStack, GameContext& aContext, std::array<std::unique_ptr<State>, STATE_COUNT>& someScreens)
{
    // Assigning the slot destroys whatever state it held before, so building the same id twice
    // keeps only the later screen.
    auto build = [&someScreens](StateId anId, std::unique_ptr<State> aState) { someScreens[static_cast<size_t>(anId)] = std::move(aState); };
    build(StateId::MainMenu, std::make_unique<MainMenuState>(&aStack, aContext));
    build(StateId::InGameMenu, std::make_unique<InGameMenuState>(&aStack, aContext));
    build(StateId::Options, std::make_unique<OptionsState>(&aStack, aContext));
    // The game screen comes after the options screen: it creates the player and publishes it in the context.
    build(StateId::Game, std::make_unique<GameState>(&aStack, aContext));
    build(StateId::Transition, std::make_unique<TransitionState>(&aStack, aContext));
    build(StateId::Ending, std::make_unique<EndingState>(&aStack, aContext));
    build(StateId::Logo, std::make_unique<LogoState>(&aStack, aContext));
    build(StateId::Opening, std::make_unique<OpeningState>(&aStack, aContext));
}
