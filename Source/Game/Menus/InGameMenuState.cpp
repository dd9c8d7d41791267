/*
 * Runs the pause menu as two pages that share one widget registry: a main page of four buttons,
 * and an options page of three volume sliders, a fullscreen toggle and a back button. Whether the
 * master slider is hidden decides which page is current. Keyboard selection is an id looked up in
 * mySelectionMap, while a hovered button takes the highlight instead for that frame. Switching
 * pages locks the menu for a short time, during which Exit and the fullscreen toggle ignore
 * presses. While the menu is open it holds the game camera; Resume and CloseMenu release it.
 */
#include "Menus/InGameMenuState.h"

#include "Camera/CameraController.h"
#include "Core/GameContext.h"
#include "Core/GameGlobals.h"
#include "Input/InputMapper.h"
#include "Menus/MainMenuState.h"
#include "Screens/MenuSupport.h"
#include "Screens/StateStack.h"
#include "Sound/SoundManager.h"

#include "mire/input/InputManager.h"

#include "Platform/window/MessageQueue.h"

#include <cstdio>

namespace
{
    // The order here is the selection index: the constructor maps index i to MAIN_PAGE_BUTTONS[i],
    // and Navigate wraps over MAIN_BUTTON_COUNT of them.
    constexpr const char* MAIN_PAGE_BUTTONS[] = { "resume", "main", "options", "exit" };
    constexpr const char* OPTIONS_PAGE_BUTTONS[] = { "FullscreenToggle", "back" };
    // Options rows 0..2, top to bottom.
    constexpr const char* ROW_SLIDERS[] = { "master", "music", "sfx" };
    constexpr const char* SOUND_BAR_TEXTURE = "sprites/UI/T_UI_Sundbar.png";
    const Vela::Vector2<float> WIDGET_SCALE{ 0.7f, 0.7f };
    const Vela::Vector2<float> TEXTURE_SIZE{ 0.0f, 0.0f };
    // Applied to the hovered or selected button; Update first clears every button's highlight to
    // zero.
    const Vela::Vector4<float> HIGHLIGHT{ 0.7f, 0.0f, 0.0f, 0.0f };

    // The sprite size is the texture's own size times aScale; for example, a 1000 by 600 texture
    // at 0.85 becomes 850 by 510.
    UISprite MakeScaledSprite(const char* aTexturePath, const Vela::Vector2<float>& aPosition, float aScale)
    {
        const Vela::Vector2<float> size = GetTextureSize(aTexturePath);
        return MakeUISprite(aTexturePath, aPosition, { size.x * aScale, size.y * aScale });
    }

    // The slider and its fill hide separately, so both must be set or a fill bar would stay on
    // screen.
    void SetSliderHidden(UISlider& aSlider, bool aHidden)
    {
        aSlider.SetHidden(aHidden);
        aSlider.SetFillHidden(aHidden);
    }
}

InGameMenuState::InGameMenuState(StateStack* aStateStack, GameContext& aContext)
    : myStateStack(aStateStack), myContext(&aContext)
{
    myBackground = MakeScaledSprite("sprites/UI/T_UI_Menu_BackgroundBox.DDS", { 800.0f, 450.0f }, 0.85f);
    myToggle = MakeScaledSprite("sprites/UI/T_UI_Fullscreen_Toogle.DDS", { 620.0f, 300.0f }, 0.7f);
    // Both toggle sprites start hidden because the menu opens on the main page.
    myToggle.myInstance.myIsHidden = true;
    myToggleFilled = MakeScaledSprite("sprites/UI/T_UI_Fullscreen_Toogle_Button.DDS", { 620.0f, 300.0f }, 0.7f);
    myToggleFilled.myInstance.myIsHidden = true;

    myRegistry.AddButton("resume", { 800.0f, 650.0f }, "sprites/UI/T_UI_Resume.DDS", [this] { OnResumePressed(); }, TEXTURE_SIZE, WIDGET_SCALE);
    myRegistry.AddButton("main", { 800.0f, 500.0f }, "sprites/UI/T_UI_Main_Menu.DDS", [this] { OnMainPressed(); }, TEXTURE_SIZE, WIDGET_SCALE);
    myRegistry.AddButton("options", { 800.0f, 350.0f }, "sprites/UI/T_UI_Options.DDS", [this] { OnOptionsPressed(); }, TEXTURE_SIZE, WIDGET_SCALE);
    myRegistry.AddButton("exit", { 800.0f, 200.0f }, "sprites/UI/T_UI_Exit.DDS", [this] { OnExitPressed(); }, TEXTURE_SIZE, WIDGET_SCALE);
    myRegistry.AddButton("back", { 800.0f, 175.0f }, "sprites/UI/T_UI_Back.DDS", [this] { OnBackPressed(); }, TEXTURE_SIZE, WIDGET_SCALE);
    myRegistry.AddButton("FullscreenToggle", { 820.0f, 300.0f }, "sprites/UI/T_UI_Fullscreen.DDS",
                         [this] { OnFullscreenTogglePressed(); }, TEXTURE_SIZE, WIDGET_SCALE);
    // The y positions work out to about 657 for master and 533 for music, with sfx at 400, so the
    // slider rows run top to bottom in ROW_SLIDERS order.
    myRegistry.AddSlider("master", { 800.0f, 900.0f / 1.37f }, "sprites/UI/T_UI_Main_Volume.png", SOUND_BAR_TEXTURE,
                         UISliderKind_Master, &OnMasterVolumeChanged, TEXTURE_SIZE, WIDGET_SCALE);
    myRegistry.AddSlider("music", { 800.0f, 900.0f / 1.69f }, "sprites/UI/T_UI_Music.png", SOUND_BAR_TEXTURE,
                         UISliderKind_Music, &OnMusicVolumeChanged, TEXTURE_SIZE, WIDGET_SCALE);
    myRegistry.AddSlider("sfx", { 800.0f, 400.0f }, "sprites/UI/T_UI_SFX_Audio.png", SOUND_BAR_TEXTURE,
                         UISliderKind_Sfx, &OnSfxVolumeChanged, TEXTURE_SIZE, WIDGET_SCALE);

    myShader = MakeHighlightShader();
    // The registry gets a raw pointer; the shader is kept alive by myShader.
    myRegistry.SetButtonShader(myShader.get());

    for (int32_t i = 0; i < MAIN_BUTTON_COUNT; ++i)
        mySelectionMap[i] = &myRegistry.GetButton(MAIN_PAGE_BUTTONS[i]);
    // Only these six buttons get entries; SELECTION_SLIDER_ROW is given none here.
    mySelectionMap[SELECTION_FULLSCREEN] = &myRegistry.GetButton("FullscreenToggle");
    mySelectionMap[SELECTION_BACK] = &myRegistry.GetButton("back");
}

InGameMenuState::~InGameMenuState() = default;

bool InGameMenuState::IsOptionsPage()
{
    // Every page change goes through ShowPage, which hides or shows the master slider along with
    // the rest of its page, so this test stays accurate.
    return !myRegistry.GetSlider("master").IsHidden();
}

void InGameMenuState::ShowPage(bool anOptionsPage)
{
    for (const char* key : MAIN_PAGE_BUTTONS)
        myRegistry.GetButton(key).SetHidden(anOptionsPage);
    for (const char* key : OPTIONS_PAGE_BUTTONS)
        myRegistry.GetButton(key).SetHidden(!anOptionsPage);
    for (const char* key : ROW_SLIDERS)
        SetSliderHidden(myRegistry.GetSlider(key), !anOptionsPage);
    myToggle.myInstance.myIsHidden = !anOptionsPage;
    // The filled toggle needs both conditions: the options page is shown and the window is
    // fullscreen.
    myToggleFilled.myInstance.myIsHidden = !anOptionsPage || !IsWindowFullscreen();
}

// A page shown selects its first row, so Confirm never reaches a button of the other page.
void InGameMenuState::OnEnter()
{
    ShowMain();
}

void InGameMenuState::ShowMain()
{
    ShowPage(false);
    myMainIndex = 0;
    mySelection = myMainIndex;
}

void InGameMenuState::ShowOptions()
{
    ShowPage(true);
    myOptionsRow = 0;
    // All three slider rows share this one selection id; myOptionsRow says which row it is.
    mySelection = SELECTION_SLIDER_ROW;
}

void InGameMenuState::Lock()
{
    myLocked = 1;
    // Update counts this down and clears myLocked once it drops below zero.
    myLockTimer = INPUT_LOCK_SECONDS;
}

void InGameMenuState::HideAllWidgets()
{
    for (auto& [key, button] : myRegistry.GetButtons())
        button->SetHidden(true);
    // Only the sliders themselves are hidden here; ShowMain or ShowOptions, called right after,
    // sets each fill through SetSliderHidden.
    for (auto& [key, slider] : myRegistry.GetSliders())
        slider->SetHidden(true);
}

UISlider* InGameMenuState::GetRowSlider()
{
    // Rows 3 and 4 are the fullscreen toggle and Back, so only rows 0 to 2 return a slider.
    if (!IsOptionsPage() || myOptionsRow < 0 || myOptionsRow > 2)
        return nullptr;
    return &myRegistry.GetSlider(ROW_SLIDERS[myOptionsRow]);
}

void InGameMenuState::OnResumePressed()
{
    // Clearing then pushing Game leaves the game as the only state.
    myStateStack->Clear();
    myStateStack->Push(StateId::Game);
    SoundManager::GetInstance().PlayOneShot("UI_Deny");
    if (myContext->cameraController)
        myContext->cameraController->SetHeld(false);
}

void InGameMenuState::OnMainPressed()
{
    // The main menu is reset to its first page with its buttons shown before it is pushed.
    if (auto* mainMenu = static_cast<MainMenuState*>(myStateStack->GetState(StateId::MainMenu)))
    {
        mainMenu->ResetPage();
        mainMenu->SetMainButtonsHidden(false);
    }
    myStateStack->Clear();
    // The level's own loops (the player's steps, an orb's hum, boxes) would keep sounding under the
    // title music; the level's music and ambience stop with the menu's music anyway.
    SoundManager::GetInstance().StopAllLooping(true);
    myStateStack->Push(StateId::MainMenu);
    SoundManager::GetInstance().PlayOneShot("UI_Deny");
}

void InGameMenuState::OnOptionsPressed()
{
    Lock();
    HideAllWidgets();
    ShowOptions();
    SoundManager::GetInstance().PlayOneShot("UI_Confirm");
}

void InGameMenuState::OnBackPressed()
{
    Lock();
    HideAllWidgets();
    ShowMain();
    SoundManager::GetInstance().PlayOneShot("UI_Deny");
}

void InGameMenuState::OnExitPressed()
{
    // Exit is at y 200, near Back at y 175, so during the lock that follows a Back press a
    // repeated press there does nothing.
    if (!myLocked)
        Vela::Platform::PostQuitMessage(0);
}

void InGameMenuState::OnFullscreenTogglePressed()
{
    // The toggle is at 820, 300, near Options at 800, 350, and it is ignored in the same way
    // during the lock that follows an Options press.
    if (myLocked)
        return;
    const bool fullscreen = ToggleFullscreen();
    // ToggleFullscreen returns the new mode, and the filled sprite is made to match it.
    myToggleFilled.myInstance.myIsHidden = !fullscreen;
}

void InGameMenuState::OnMasterVolumeChanged(float aValue)
{
    SoundManager::GetInstance().SetMasterVolume(aValue);
}

void InGameMenuState::OnMusicVolumeChanged(float aValue)
{
    SoundManager::GetInstance().SetMusicVolume(aValue);
}

void InGameMenuState::OnSfxVolumeChanged(float aValue)
{
    SoundManager::GetInstance().SetEffectsVolume(aValue);
}

void InGameMenuState::Navigate(int32_t aDelta)
{
    if (!IsOptionsPage())
    {
        myMainIndex = WrapIndex(myMainIndex + aDelta, MAIN_BUTTON_COUNT);
        mySelection = myMainIndex;
        std::printf("InGame menu: %d\n", myMainIndex);
        return;
    }
    myOptionsRow = WrapIndex(myOptionsRow + aDelta, OPTIONS_ROW_COUNT);
    // Rows 0 to 2 are sliders, 3 is the fullscreen toggle and 4 is Back; each maps to its own
    // selection id.
    if (myOptionsRow == 3)
        mySelection = SELECTION_FULLSCREEN;
    else if (myOptionsRow == 4)
        mySelection = SELECTION_BACK;
    else
        mySelection = SELECTION_SLIDER_ROW;
    std::printf("InGame Options menu: %d\n", myOptionsRow);
}

void InGameMenuState::OnDirection(bool aRight)
{
    if (!IsOptionsPage())
        return;
    if (UISlider* slider = GetRowSlider())
    {
        SoundManager::GetInstance().PlayOneShot("UI_Hover");
        // Right moves the slider up by mySliderStep and left moves it down by the same amount.
        slider->Step(aRight ? mySliderStep : -mySliderStep);
    }
    std::printf(aRight ? "right \n" : "left \n");
}

void InGameMenuState::Update(const UpdateContext& aContext)
{
    if (myLocked)
    {
        myLockTimer -= aContext.deltaTime;
        if (myLockTimer < 0.0f)
            myLocked = 0;
    }

    // Clearing every highlight first leaves at most one button lit after this pass.
    for (auto& [key, button] : myRegistry.GetButtons())
        button->SetHighlightColor({ 0.0f, 0.0f, 0.0f, 0.0f });

    // Mouse hover wins over keyboard selection. The hover sound plays only on the frame the
    // pointer first lands on a button.
    UIButton* hovered = GameGlobals::inputManager ? myRegistry.GetHovered(GameGlobals::inputManager->GetMousePosition()) : nullptr;
    if (hovered)
    {
        if (!myHovering)
            SoundManager::GetInstance().PlayOneShot("UI_Hover");
        myHovering = 1;
        hovered->SetHighlightColor(HIGHLIGHT);
    }
    else
    {
        myHovering = 0;
        const auto selected = mySelectionMap.find(mySelection);
        if (selected != mySelectionMap.end())
            selected->second->SetHighlightColor(HIGHLIGHT);
    }

    // Every knob is dimmed to 0.5 here, and the selected row's knob is raised to 1.0 after input,
    // so it reflects this frame's navigation.
    for (auto& [key, slider] : myRegistry.GetSliders())
    {
        slider->Refresh();
        slider->SetKnobHighlight(0.5f);
    }

    if (InputMapper* inputMapper = aContext.inputMapper)
    {
        // Only one direction is handled per frame, in the order down, up, right, left.
        if (inputMapper->IsPressed(InputAction::MenuDown))
        {
            SoundManager::GetInstance().PlayOneShot("UI_Hover");
            Navigate(1);
            std::printf("down \n");
        }
        else if (inputMapper->IsPressed(InputAction::MenuUp))
        {
            SoundManager::GetInstance().PlayOneShot("UI_Hover");
            Navigate(-1);
            std::printf("up \n");
        }
        else if (inputMapper->IsPressed(InputAction::MenuRight))
            OnDirection(true);
        else if (inputMapper->IsPressed(InputAction::MenuLeft))
            OnDirection(false);
    }

    if (UISlider* slider = GetRowSlider())
        slider->SetKnobHighlight(1.0f);

    // Keeps the game camera still behind the menu.
    if (myContext->cameraController)
        myContext->cameraController->SetHeld(true);
}

void InGameMenuState::Render(uint32_t aPass)
{
    DrawScreenPass(aPass, myContext->cameraController, [this](Vela::SpriteDrawer& aDrawer, Vela::GraphicsStateStack& aStates) {
        DrawSingleSprite(aDrawer, myBackground);
        DrawSingleSprite(aDrawer, myToggle);
        DrawSingleSprite(aDrawer, myToggleFilled);
        myRegistry.RenderHighlighted(aDrawer, aStates);
    });
}

bool InGameMenuState::OnInput(InputAction anAction, const InputEvent& anEvent)
{
    switch (anAction)
    {
    // Pause is reported as handled, but nothing happens apart from the print.
    case InputAction::Pause:
        std::printf("exe\n");
        return true;
    case InputAction::CloseMenu:
        // Only this state is popped, and the camera is released because Update no longer runs to
        // hold it.
        myStateStack->Pop();
        if (myContext->cameraController)
            myContext->cameraController->SetHeld(false);
        return true;
    case InputAction::Click:
        myRegistry.OnClick({ anEvent.x, anEvent.y });
        return true;
    case InputAction::Confirm:
    {
        const auto selected = mySelectionMap.find(mySelection);
        // The callback runs only for a button that is shown, so a selection left over from the
        // other page cannot fire.
        if (selected != mySelectionMap.end() && IsShownButton(selected->second))
            selected->second->myCallback();
        return true;
    }
    default:
        return false;
    }
}
