/*
 * Plays the opening video on entry and starts level_0 when it finishes, when Skip is pressed, or
 * on the first update if the video could not be loaded. OnEnter creates the player and a
 * full-canvas sprite textured by its view; OnExit releases both, so each entry loads the video
 * afresh. Render draws only in the screen pass and only while a player exists.
 */
#include "Screens/OpeningState.h"

#include "Core/GameContext.h"
#include "Screens/MenuSupport.h"
#include "Screens/StateStack.h"

#include "mire/settings/Settings.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <cstdio>

namespace
{
    constexpr const char* OPENING_VIDEO = "Video/OpeningCutscene.mp4";
}

OpeningState::OpeningState(StateStack* aStateStack, GameContext& aContext)
    : myStateStack(aStateStack), myContext(&aContext)
{
}

OpeningState::~OpeningState() = default;

void OpeningState::OnEnter()
{
    myVideoPlayer = std::make_unique<Vela::VideoPlayer>();
    const std::string path = Vela::Settings::ResolveAssetPath(OPENING_VIDEO);
    // Without a picture to show there is nothing to wait for: the first update starts the level.
    if (path.empty() || !myVideoPlayer->Init(path.c_str(), true) || !myVideoPlayer->GetViewHolder())
    {
        // An empty path prints the video name with "not found", otherwise the resolved path.
        std::printf("Opening video unavailable, starting level_0: %s\n", path.empty() ? (std::string(OPENING_VIDEO) + " not found").c_str() : path.c_str());
        myVideoPlayer.reset();
        return;
    }
    myVideo.mySharedData = {};
    myVideo.mySharedData.myColorTexture = myVideoPlayer->GetViewHolder();
    myVideo.myInstance = {};
    myVideo.myInstance.myPivot = { 0.5f, 0.5f };
    // Covers the whole UI canvas, centred on it.
    myVideo.myInstance.mySize = UI_CANVAS_SIZE;
    myVideo.myInstance.myPosition = { UI_CANVAS_SIZE.x / 2.0f, UI_CANVAS_SIZE.y / 2.0f };
    myVideo.myInstance.myUVOffset = { 0.0f, 0.0f };
    myVideo.myInstance.myUVScale = { 1.0f, 1.0f };
    // The picture fills only part of its power-of-two texture.
    myVideo.myInstance.myRectangle = {
        0.0f, 0.0f, static_cast<float>(myVideoPlayer->GetVideoWidth()) / static_cast<float>(myVideoPlayer->GetTextureWidth()),
        static_cast<float>(myVideoPlayer->GetVideoHeight()) / static_cast<float>(myVideoPlayer->GetTextureHeight())
    };
    myVideoPlayer->Play(false);
}

void OpeningState::OnExit()
{
    myVideoPlayer.reset();
    // The sprite would otherwise keep the view of a released player.
    myVideo.mySharedData.myColorTexture = nullptr;
}

void OpeningState::StartFirstLevel()
{
    // The stack may hold this back while level starts are deferred; a finished video then asks
    // again each frame.
    myStateStack->StartLevel(Vela::StringRegistry::RegisterOrGetString("level_0"));
}

void OpeningState::Update(const UpdateContext& aContext)
{
    if (!myVideoPlayer)
    {
        // When the start is not deferred, StartLevel clears the stack, which runs OnExit here and
        // resets the player, so nothing after it may touch the player.
        StartFirstLevel();
        return;
    }
    myVideoPlayer->Update(aContext.deltaTime);
    if (myVideoPlayer->GetStatus() == Vela::VideoPlayerStatus_Finished)
        StartFirstLevel();
}

void OpeningState::Render(uint32_t aPass)
{
    if (!myVideoPlayer)
        return;
    DrawScreenPass(aPass, myContext->cameraController,
                   [this](Vela::SpriteDrawer& aDrawer, Vela::GraphicsStateStack&) { DrawSingleSprite(aDrawer, myVideo); });
}

bool OpeningState::OnInput(InputAction anAction, const InputEvent&)
{
    if (anAction != InputAction::Skip)
        return false;
    StartFirstLevel();
    return true;
}
