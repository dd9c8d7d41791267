/*
 * Runs the title screen as an open book, with a column of main buttons on the left and a
 * right-hand page that can show the level select, options or credits panel. myOpenPanel holds the
 * panel on show, or null for none, and the texture of myPage is swapped to match it. Up and down
 * input moves mySelection, an integer key into mySelectionMap, which covers the main buttons, the
 * level buttons, the fullscreen toggle and the credits back button. Update repaints every
 * highlight from mySelection each frame. Confirm runs the selected button's callback and then
 * moves the selection into the page it opened, while mouse clicks go straight to the registries.
 */
#include "Menus/MainMenuState.h"

#include "Core/GameContext.h"
#include "Input/InputMapper.h"
#include "Screens/MenuSupport.h"
#include "Screens/StateStack.h"
#include "Sound/SoundManager.h"

#include "mire/graphics/GraphicsServices.h"
#include "mire/texture/TextureManager.h"

#include "Platform/window/MessageQueue.h"

#include <cstdio>

namespace
{
    constexpr const char* PAGES_TEXTURE = "sprites/UI/T_UI_Book_Pages.DDS";
    // The array index is the selection value: Confirm's switch relies on 1 being level select, 2
    // options and 3 credits.
    constexpr const char* MAIN_BUTTON_KEYS[MainMenuState::MAIN_BUTTON_COUNT] = { "play", "levelselect", "options", "credits", "quit" };
    constexpr const char* LEVEL_KEYS[MainMenuState::LEVEL_COUNT] = { "level_0", "level_1", "level_2", "level_3", "level_4" };
    const Vela::Vector4<float> NO_HIGHLIGHT{ 0.0f, 0.0f, 0.0f, 0.0f };
    const Vela::Vector4<float> SELECTED_HIGHLIGHT{ 1.0f, 0.5f, 0.0f, 0.0f };

    // Returns null when no texture manager is available, which leaves the page sprite with no
    // texture for that page.
    Vela::Texture* LoadTexture(const char* aPath)
    {
        Vela::TextureManager* textureManager = Vela::GraphicsServices::GetTextureManager();
        return textureManager ? textureManager->GetTexture(aPath) : nullptr;
    }

    // The rows of the options page, top to bottom.
    UISlider* OptionsRowSlider(OptionsPanel& aPanel, int32_t aRow)
    {
        constexpr const char* ROW_SLIDERS[] = { "main", "sfx", "music" };
        // Rows 3 and 4 have no slider, so left and right input on them is ignored and no knob gets
        // the full highlight.
        if (aRow < 0 || aRow > 2)
            return nullptr;
        return &aPanel.GetElements().GetSlider(ROW_SLIDERS[aRow]);
    }
}

MainMenuState::MainMenuState(StateStack* aStateStack, GameContext& aContext)
    : myStateStack(aStateStack), myContext(&aContext)
{
    // The background is stretched over the whole render size, while the page sprite is centred on
    // it at its own size.
    const Vela::Vector2<float> renderSize{ Vela::GraphicsServices::GetRenderWidth(), Vela::GraphicsServices::GetRenderHeight() };
    const Vela::Vector2<float> centre{ renderSize.x / 2.0f, renderSize.y / 2.0f };
    myBackground = MakeUISprite("sprites/UI/T_UI_Book_Background.DDS", centre, renderSize);
    myPage = MakeUISprite(PAGES_TEXTURE, centre);

    // These textures are loaded once so that opening a page only swaps the page sprite's texture.
    myPagesTexture = LoadTexture(PAGES_TEXTURE);
    myFrontTexture = LoadTexture("sprites/UI/T_UI_Book_Front.DDS");
    myBackTexture = LoadTexture("sprites/UI/T_UI_Book_Back.DDS");
    myLevelSelectTexture = LoadTexture("sprites/UI/T_UI_Book_Page_Level_Select.DDS");

    myLevelSelectPanel = std::make_unique<LevelSelectPanel>(aStateStack, aContext);
    myOptionsPanel = std::make_unique<OptionsPanel>(aStateStack, aContext);
    // Back on the credits page shows the main buttons again and returns the book to its plain
    // pages with nothing open.
    myCreditsPanel = std::make_unique<CreditsPanel>([this] {
        SetMainButtonsHidden(false);
        ResetPage();
    });

    UIElementRegistry& registry = GetRegistry();
    registry.AddButtonScaled("play", { 490.0f, 735.0f }, "sprites/UI/T_UI_Menu_NewGame.DDS", [this] { OnPlayPressed(); });
    registry.AddButtonScaled("levelselect", { 500.0f, 590.0f }, "sprites/UI/T_UI_Menu_LevelSelect.DDS", [this] { OnLevelSelectPressed(); });
    registry.AddButtonScaled("options", { 505.0f, 445.0f }, "sprites/UI/T_UI_Menu_options.DDS", [this] { OnOptionsPressed(); });
    registry.AddButtonScaled("credits", { 500.0f, 305.0f }, "sprites/UI/T_UI_Menu_Credits.DDS", [this] { OnCreditsPressed(); });
    registry.AddButtonScaled("quit", { 485.0f, 165.0f }, "sprites/UI/T_UI_Menu_Quit.DDS", [this] { OnQuitPressed(); });

    myShader = MakeHighlightShader();
    registry.SetButtonShader(myShader.get());
    // This must run after the panels exist and their buttons are added, because it stores pointers
    // to those buttons.
    BuildSelectionMap();
}

MainMenuState::~MainMenuState() = default;

void MainMenuState::BuildSelectionMap()
{
    for (int32_t i = 0; i < MAIN_BUTTON_COUNT; ++i)
        mySelectionMap[i] = &GetRegistry().GetButton(MAIN_BUTTON_KEYS[i]);
    // The level buttons take consecutive selections from SELECTION_FIRST_LEVEL, so level i is
    // SELECTION_FIRST_LEVEL + i.
    for (int32_t i = 0; i < LEVEL_COUNT; ++i)
        mySelectionMap[SELECTION_FIRST_LEVEL + i] = &myLevelSelectPanel->GetElements().GetButton(LEVEL_KEYS[i]);
    mySelectionMap[SELECTION_FULLSCREEN] = &myOptionsPanel->GetElements().GetButton("FullscreenToggle");
    mySelectionMap[SELECTION_CREDITS_BACK] = &myCreditsPanel->GetElements().GetButton("Back");
}

// A selection counts as shown only if its button exists and is not hidden, and, for page buttons,
// only while the page holding it is open.
bool MainMenuState::IsSelectionShown(int32_t aSelection) const
{
    const auto selected = mySelectionMap.find(aSelection);
    if (selected == mySelectionMap.end() || !IsShownButton(selected->second))
        return false;
    if (aSelection < MAIN_BUTTON_COUNT)
        return true;
    // The code treats values between the main buttons and SELECTION_FULLSCREEN as the level
    // buttons, and values above it as the credits back button.
    if (aSelection < SELECTION_FULLSCREEN)
        return myOpenPanel == myLevelSelectPanel.get();
    if (aSelection == SELECTION_FULLSCREEN)
        return myOpenPanel == myOptionsPanel.get();
    return myOpenPanel == myCreditsPanel.get();
}

void MainMenuState::SetPageTexture(Vela::Texture* aTexture)
{
    // The texture is written into the sprite's shared data, so it is swapped in place rather than
    // by rebuilding the sprite.
    myPage.mySharedData.myColorTexture = aTexture;
}

void MainMenuState::SetMainButtonsHidden(bool aHidden)
{
    for (const char* key : MAIN_BUTTON_KEYS)
        GetRegistry().GetButton(key).SetHidden(aHidden);
}

void MainMenuState::OnPlayPressed()
{
    // The stack is cleared first so that the title screen is not left under the opening state.
    myStateStack->Clear();
    myStateStack->Push(StateId::Opening);
}

void MainMenuState::OnLevelSelectPressed()
{
    myOpenPanel = myLevelSelectPanel.get();
    // Every visit starts from the first level, so the first MenuDown always wraps to the last.
    myLevelIndex = 0;
    SetPageTexture(myLevelSelectTexture);
    SoundManager::GetInstance().PlayOneShot("Page_Flip_1");
}

void MainMenuState::OnOptionsPressed()
{
    // Each visit to the options page starts on row 0 and rereads the window mode for the
    // fullscreen tick.
    myOpenPanel = myOptionsPanel.get();
    myOptionsRow = 0;
    myOptionsPanel->RefreshToggle();
    SetPageTexture(myPagesTexture);
    SoundManager::GetInstance().PlayOneShot("Page_Flip_2");
}

void MainMenuState::OnCreditsPressed()
{
    // The credits take the whole book, so the left-hand buttons are hidden until Back runs the
    // panel's callback.
    myOpenPanel = myCreditsPanel.get();
    SetPageTexture(myBackTexture);
    SetMainButtonsHidden(true);
    SoundManager::GetInstance().PlayOneShot("Book_Close");
}

void MainMenuState::OnQuitPressed()
{
    // The book is shown closed on its front cover before the quit message is posted to the
    // platform's message queue.
    ResetPage();
    SetMainButtonsHidden(true);
    SoundManager::GetInstance().PlayOneShot("Book_Close");
    SetPageTexture(myFrontTexture);
    Vela::Platform::PostQuitMessage(0);
}

void MainMenuState::ResetPage()
{
    SetPageTexture(myPagesTexture);
    // The selection goes back to the main button the player last stood on, which is not always the
    // one that opened the page.
    mySelection = myMainIndex;
    myOpenPanel = nullptr;
}

void MainMenuState::Navigate(int32_t aDelta)
{
    if (!myOpenPanel)
    {
        // For example, with five main buttons, moving up from index 0 wraps to 4, the quit button.
        myMainIndex = WrapIndex(myMainIndex + aDelta, MAIN_BUTTON_COUNT);
        mySelection = myMainIndex;
        std::printf("main menu: %d\n", myMainIndex);
    }
    else if (myOpenPanel == myLevelSelectPanel.get())
    {
        // The level buttons run bottom to top: "down" goes to the lower level number.
        myLevelIndex = WrapIndex(myLevelIndex - aDelta, LEVEL_COUNT);
        mySelection = myLevelIndex + SELECTION_FIRST_LEVEL;
        std::printf("Stage: %d\n", myLevelIndex);
    }
    else if (myOpenPanel == myOptionsPanel.get())
    {
        myOptionsRow = WrapIndex(myOptionsRow + aDelta, OPTIONS_ROW_COUNT);
        // Row 3 is the fullscreen toggle. Every other row selects SELECTION_SLIDER_ROW, which has
        // no button, and OptionsRowSlider finds the row's slider.
        mySelection = myOptionsRow == 3 ? SELECTION_FULLSCREEN : SELECTION_SLIDER_ROW;
        std::printf("Options: %d\n", myOptionsRow);
    }
}

void MainMenuState::OnDirection(float aDelta)
{
    if (myOpenPanel != myOptionsPanel.get())
        return;
    // The step comes from Update as plus or minus mySliderStep, so each press moves the slider by
    // that amount.
    if (UISlider* slider = OptionsRowSlider(*myOptionsPanel, myOptionsRow))
        slider->Step(aDelta);
}

void MainMenuState::Update(const UpdateContext& aContext)
{
    if (myOpenPanel)
    {
        // The panel clears its own button highlights here, before the selected one is set further
        // down, so the selection's highlight survives this frame.
        myOpenPanel->Update(aContext);
        myOpenPanel->UpdateLayout();
    }

    // Only one direction is handled per frame, in the order down, up, right, left.
    if (InputMapper* inputMapper = aContext.inputMapper)
    {
        if (inputMapper->IsPressed(InputAction::MenuDown))
            Navigate(1);
        else if (inputMapper->IsPressed(InputAction::MenuUp))
            Navigate(-1);
        else if (inputMapper->IsPressed(InputAction::MenuRight))
            OnDirection(mySliderStep);
        else if (inputMapper->IsPressed(InputAction::MenuLeft))
            OnDirection(-mySliderStep);
    }

    // Every highlight is cleared and then the single selected one is set again, so no earlier
    // selection stays lit.
    for (auto& [key, button] : GetRegistry().GetButtons())
        button->SetHighlightColor(NO_HIGHLIGHT);
    // The page's sliders are not the stack's to refresh: without this they would keep showing a
    // volume that the pause menu has changed since.
    myOptionsPanel->GetElements().RefreshSliders();
    // Every knob is drawn dimmed at 0.5, and only the current options row is raised to 1.0 below.
    for (auto& [key, slider] : myOptionsPanel->GetElements().GetSliders())
        slider->SetKnobHighlight(0.5f);

    const auto selected = mySelectionMap.find(mySelection);
    if (selected != mySelectionMap.end())
        selected->second->SetHighlightColor(SELECTED_HIGHLIGHT);

    if (myOpenPanel == myOptionsPanel.get())
    {
        if (UISlider* slider = OptionsRowSlider(*myOptionsPanel, myOptionsRow))
            slider->SetKnobHighlight(1.0f);
    }
}

void MainMenuState::Render(uint32_t aPass)
{
    DrawScreenPass(aPass, myContext->cameraController, [this](Vela::SpriteDrawer& aDrawer, Vela::GraphicsStateStack& aStates) {
        DrawSingleSprite(aDrawer, myBackground);
        DrawSingleSprite(aDrawer, myPage);
        GetRegistry().RenderHighlighted(aDrawer, aStates);
        // The open page is drawn last, on top of the book and the left-hand buttons.
        if (myOpenPanel)
            myOpenPanel->Render(aDrawer, aStates);
    });
}

bool MainMenuState::OnInput(InputAction anAction, const InputEvent& anEvent)
{
    switch (anAction)
    {
    // Returns true for each action this screen handles and false otherwise.
    case InputAction::StartGame:
        myStateStack->Clear();
        myStateStack->Push(StateId::Game);
        return true;
    case InputAction::OpenOptions:
        myStateStack->Push(StateId::Options);
        return true;
    case InputAction::Click:
    {
        // The open page gets the click only when the left page did not take it, so a button that
        // opens a page never also clicks what that page shows under the mouse.
        const Vela::Vector2<float> mouse{ anEvent.x, anEvent.y };
        if (!GetRegistry().OnClick(mouse) && myOpenPanel)
            myOpenPanel->OnClick(mouse);
        return true;
    }
    case InputAction::Confirm:
    {
        // The selection is copied first because the callback can change mySelection itself, for
        // example through ResetPage when the credits close.
        const int32_t confirmed = mySelection;
        if (mySelectionMap.contains(confirmed))
        {
            // A button the player cannot see, hidden or on a page that is not open, does nothing.
            if (!IsSelectionShown(confirmed))
                return true;
            mySelectionMap.at(confirmed)->myCallback();
        }
        switch (confirmed)
        {
        // After a button opens a page, the selection moves onto that page: the first level, the
        // first options row, or the credits back button.
        case 1: mySelection = SELECTION_FIRST_LEVEL; break;
        case 2:
            mySelection = SELECTION_SLIDER_ROW;
            myOptionsRow = 0;
            break;
        case 3: mySelection = SELECTION_CREDITS_BACK; break;
        // The selection stays on the toggle, so pressing Confirm again flips the window mode back.
        case SELECTION_FULLSCREEN: break;
        // Play, quit, a level, credits back and the slider row all land here, returning the
        // selection to the last main button.
        default: mySelection = myMainIndex; break;
        }
        return true;
    }
    case InputAction::Back:
        // The credits page goes through its own back handler, which also plays the page sound. The
        // other pages only close the page.
        if (myOpenPanel == myCreditsPanel.get())
            myCreditsPanel->OnBackPressed();
        else if (myOpenPanel)
            ResetPage();
        return true;
    // These actions only play the hover sound here, because the movement itself is read in Update.
    case InputAction::MenuDown:
    case InputAction::MenuUp:
    case InputAction::MenuRight:
    case InputAction::MenuLeft:
        SoundManager::GetInstance().PlayOneShot("UI_Hover");
        return true;
    default:
        return false;
    }
}
