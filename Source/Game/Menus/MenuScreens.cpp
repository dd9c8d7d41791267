/*
 * Maps a menu StateId to a newly built menu state sharing the given stack and context. Ids that
 * are not menus yield null, which the caller has to handle.
 */
#include "Screens/MenuScreens.h"

#include "Menus/EndingState.h"
#include "Menus/InGameMenuState.h"
#include "Menus/MainMenuState.h"
#include "Menus/OptionsState.h"

std::unique_ptr<State> MakeMenuScreen(StateId anId, StateStack* aStack, GameContext& aContext)
{
    switch (anId)
    {
    case StateId::MainMenu: return std::make_unique<MainMenuState>(aStack, aContext);
    case StateId::InGameMenu: return std::make_unique<InGameMenuState>(aStack, aContext);
    case StateId::Options: return std::make_unique<OptionsState>(aStack, aContext);
    case StateId::Ending: return std::make_unique<EndingState>(aStack, aContext);
    default: return nullptr;
    }
}
