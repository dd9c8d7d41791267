/*
 * Owns one screen per StateId in someOwnedStates and tracks the shown ones as a vector of ids,
 * bottom first, so the same screen could appear twice. Push and Pop enter or exit the top screen
 * and re-sync the cursor; Clear exits every stacked screen. StartLevel replaces the stack with the
 * game screen and sets the level and its music, unless starts are deferred, when the key waits for
 * RunDeferredLevelStart. The fade calls all forward to the Transition screen.
 */
#include "Screens/StateStack.h"

#include "Core/GameContext.h"
#include "Levels/LevelLoader.h"
#include "Screens/GameState.h"
#include "Screens/LogoState.h"
#include "Screens/MenuScreens.h"
#include "Screens/OpeningState.h"
#include "Screens/TransitionState.h"
#include "Sound/SoundManager.h"

#include "Platform/window/Cursor.h"

namespace
{
    bool ShowsCursor(int anId)
    {
        // Only the three menu screens show the cursor.
        switch (static_cast<StateId>(anId))
        {
        case StateId::MainMenu:
        case StateId::InGameMenu:
        case StateId::Options:
            return true;
        default:
            return false;
        }
    }
}

StateStack::StateStack(GameContext* aContext, InputMapper* anInputMapper)
    : myContext(aContext)
    , myInputMapper(anInputMapper)
{
    GameContext& context = *aContext;
    // Slots are indexed by the StateId's value; each id is built once and kept for the stack's
    // lifetime.
    auto build = [this](StateId anId, std::unique_ptr<State> aState) { someOwnedStates[static_cast<size_t>(anId)] = std::move(aState); };
    build(StateId::MainMenu, MakeMenuScreen(StateId::MainMenu, this, context));
    build(StateId::InGameMenu, MakeMenuScreen(StateId::InGameMenu, this, context));
    build(StateId::Options, MakeMenuScreen(StateId::Options, this, context));
    // The game screen comes after the options screen: it creates the player and publishes it in the context.
    build(StateId::Game, std::make_unique<GameState>(this, context));
    build(StateId::Transition, std::make_unique<TransitionState>(this, context));
    build(StateId::Ending, MakeMenuScreen(StateId::Ending, this, context));
    build(StateId::Logo, std::make_unique<LogoState>(this, context));
    build(StateId::Opening, std::make_unique<OpeningState>(this, context));
}

StateStack::~StateStack()
{
    // Resets in index order, not the reverse order the array's own destruction would use.
    for (std::unique_ptr<State>& state : someOwnedStates)
    {
        state.reset();
    }
}

void StateStack::Push(StateId anId)
{
    someStates.push_back(static_cast<int>(anId));
    // The screen is entered once it is on the stack, so Top is the new screen.
    Top()->OnEnter();
    if (anId == StateId::MainMenu)
    {
        SoundManager::GetInstance().PlayMusicForScene("Main");
    }
    UpdateCursor();
}

void StateStack::Pop()
{
    if (someStates.empty())
    {
        return;
    }
    // OnExit runs while the screen is still on top.
    Top()->OnExit();
    someStates.pop_back();
    UpdateCursor();
}

void StateStack::Clear()
{
    for (int id : someStates)
    {
        // Screens exit bottom to top; the cursor is left as it is, for the caller's next push to
        // set.
        someOwnedStates[static_cast<size_t>(id)]->OnExit();
    }
    someStates.clear();
}

void StateStack::StartLevel(Vela::StringId aLevelKey)
{
    if (myDeferLevelStarts)
    {
        // Only the latest deferred key is kept.
        myDeferredLevel = aLevelKey;
        return;
    }
    Clear();
    SoundManager::GetInstance().PlayOneShot("UI_Start_Game");
    // The game screen is pushed directly rather than through Push, so the main-menu music check
    // does not run.
    someStates.push_back(static_cast<int>(StateId::Game));
    Top()->OnEnter();
    UpdateCursor();
    myContext->levelLoader->SetCurrentLevel(aLevelKey);
    SoundManager::GetInstance().PlayMusicForScene(aLevelKey.GetString());
    UpdateCursor();
}

void StateStack::RunDeferredLevelStart()
{
    if (myDeferredLevel.IsEmpty())
    {
        return;
    }
    const Vela::StringId level = myDeferredLevel;
    // Cleared before starting so the start cannot run twice; deferral is switched off just for
    // this call and then restored.
    myDeferredLevel = Vela::StringId();
    const bool deferring = myDeferLevelStarts;
    myDeferLevelStarts = false;
    StartLevel(level);
    myDeferLevelStarts = deferring;
}

State* StateStack::Top() const
{
    return someStates.empty() ? nullptr : someOwnedStates[static_cast<size_t>(someStates.back())].get();
}

bool StateStack::Update(const UpdateContext& aContext)
{
    State* top = Top();
    if (top == nullptr)
    {
        // True only when nothing is stacked.
        return true;
    }
    top->GetRegistry().RefreshSliders();
    top->Update(aContext);
    return false;
}

void StateStack::RenderAll(uint32_t aPass)
{
    // By index: a state may push or pop while it is drawn.
    for (size_t i = 0; i < someStates.size(); ++i)
    {
        // The size is read on each pass, so a screen pushed during drawing is drawn in the same
        // pass.
        someOwnedStates[static_cast<size_t>(someStates[i])]->Render(aPass);
    }
}

bool StateStack::OnInput(InputAction anAction, const InputEvent& anEvent)
{
    State* top = Top();
    // Only presses reach the top screen; releases and an empty stack are not consumed.
    if (anEvent.kind != InputEvent::PRESSED || top == nullptr)
    {
        return false;
    }
    return top->OnInput(anAction, anEvent);
}

TransitionState& StateStack::Fade() const
{
    // Relies on the Transition slot holding a TransitionState, as the constructor builds it.
    return static_cast<TransitionState&>(*GetState(StateId::Transition));
}

void StateStack::Cover(const Vela::Vector3<float>& aColor, float aSpeed)
{
    Fade().Cover(aColor, aSpeed);
}

void StateStack::Reveal(float aSpeed)
{
    Fade().Reveal(aSpeed);
}

void StateStack::SetFadeColor(const Vela::Vector3<float>& aColor)
{
    Fade().SetColor(aColor.x, aColor.y, aColor.z);
}

void StateStack::KeepCovering(float aSpeed)
{
    Fade().SetCover();
    Fade().SetSpeed(aSpeed);
}

bool StateStack::IsFadeFinished() const
{
    return Fade().IsFinished();
}

bool StateStack::IsFadeRevealing() const
{
    return Fade().IsRevealing();
}

bool StateStack::IsFadeCovering() const
{
    return Fade().IsCovering();
}

float StateStack::GetFadeSpeed() const
{
    return Fade().GetSpeed();
}

void StateStack::UpdateCursor()
{
    // The display counter is shared with whoever else shows or hides the cursor, so step until it is on
    // the wanted side rather than setting it.
    if (someStates.empty() || ShowsCursor(someStates.back()))
    {
        // An empty stack counts as a screen that shows the cursor.
        while (Vela::Platform::ShowCursor(true) < 0)
        {
        }
    }
    else
    {
        while (Vela::Platform::ShowCursor(false) >= 0)
        {
        }
    }
}
