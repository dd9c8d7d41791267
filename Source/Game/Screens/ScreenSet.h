#pragma once
// The eight screens the stack owns. Defined with the program's spine (Spine/ScreenSet.cpp), the one
// area that knows both the screens here and the menus above them.
#include "Screens/State.h"

#include <array>
#include <memory>

class StateStack;
struct GameContext;

// Fills the table, one screen per StateId.
void BuildScreens(StateStack& aStack, GameContext& aContext, std::array<std::unique_ptr<State>, STATE_COUNT>& someScreens);
