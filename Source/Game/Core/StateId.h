#pragma once
// The game's eight screens, by the id they are pushed with.
#include <cstdint>

// Also the index into the stack's table of screens.
enum class StateId : int32_t
{
    MainMenu = 0,
    InGameMenu = 1,
    Game = 2,
    Options = 3,
    Transition = 4,
    Ending = 5,
    Logo = 6,
    Opening = 7,
};

constexpr int32_t STATE_COUNT = 8;
