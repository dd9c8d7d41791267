#pragma once
// The menus' screens (main menu, pause menu, options, ending), which the stack builds with its own.
// Defined by the menus (Menus/MenuScreens.cpp), which sit above the screens.
#include "Screens/State.h"

#include <memory>

class StateStack;
struct GameContext;

// Null for an id that is not a menu's.
std::unique_ptr<State> MakeMenuScreen(StateId anId, StateStack* aStack, GameContext& aContext);
