/*
 * Declares the screen that owns the video player between OnEnter and OnExit; GetVideoPlayer is
 * null before entry, after exit or when the video failed to load, and the screen then starts
 * level_0 on its next update.
 */
#pragma once
// The opening video before the first level.
#include "Screens/State.h"
#include "Screens/UIElement.h"

#include "mire/video/VideoPlayer.h"

#include <memory>

class StateStack;
struct GameContext;

class OpeningState : public State
{
public:
    OpeningState(StateStack* aStateStack, GameContext& aContext);
    ~OpeningState() override;

    void Update(const UpdateContext& aContext) override;
    void Render(uint32_t aPass) override;
    void OnExit() override;
    void OnEnter() override;
    bool OnInput(InputAction anAction, const InputEvent& anEvent) override;

    const Vela::VideoPlayer* GetVideoPlayer() const { return myVideoPlayer.get(); }

private:
    void StartFirstLevel();

    StateStack* myStateStack = nullptr;
    GameContext* myContext = nullptr;
    std::unique_ptr<Vela::VideoPlayer> myVideoPlayer;
    UISprite myVideo;
};
