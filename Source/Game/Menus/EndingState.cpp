/*
 * Runs the ending book sequence as a state driven only by elapsed time. The background and one
 * page sprite are drawn each frame. Update adds delta time to myTimer and moves myPhase from 0 to
 * 1 after 6 s (outro page, page-flip sound) and from 1 to 2 after 11 s (book back, close sound).
 * After 20 s it returns to the main menu. Reset runs on every entry to stop the music and rewind
 * the phase, timer and page.
 */
#include "Menus/EndingState.h"

#include "Core/GameContext.h"
#include "Menus/MainMenuState.h"
#include "Screens/MenuSupport.h"
#include "Screens/StateStack.h"
#include "Sound/SoundManager.h"

namespace
{
    const Vela::Vector2<float> CANVAS_CENTRE{ UI_CANVAS_SIZE.x / 2.0f, UI_CANVAS_SIZE.y / 2.0f };
    constexpr const char* INTRO_PAGE = "sprites/UI/T_UI_Book_Pages_Intro.DDS";
    constexpr float OUTRO_PAGE_TIME = 6.0f;
    constexpr float BOOK_BACK_TIME = 11.0f;
    constexpr float RETURN_TIME = 20.0f;
}

EndingState::EndingState(StateStack* aStateStack, GameContext& aContext)
    : myStateStack(aStateStack), myContext(&aContext)
{
    myBackground = MakeUISprite("sprites/UI/T_UI_Book_Background.DDS", CANVAS_CENTRE, UI_CANVAS_SIZE);
    myPage = MakeUISprite(INTRO_PAGE, CANVAS_CENTRE);
}

void EndingState::Reset()
{
    SoundManager::GetInstance().StopMusic();
    // Phase, timer and page must all rewind together; otherwise a second entry would start on the
    // last page with the timer past RETURN_TIME.
    myPhase = 0;
    myTimer = 0.0f;
    myPage = MakeUISprite(INTRO_PAGE, CANVAS_CENTRE);
}

void EndingState::OnEnter()
{
    Reset();
}

void EndingState::ReturnToMainMenu()
{
    SoundManager& soundManager = SoundManager::GetInstance();
    soundManager.PlayOneShot("Book_Open");
    // Clearing before the push leaves the main menu as the only state on the stack.
    myStateStack->Clear();
    // The last level's own loops would keep sounding under the title music.
    soundManager.StopAllLooping(true);
    myStateStack->Push(StateId::MainMenu);
    // ResetPage runs only when the stack returns a state for the MainMenu id.
    if (auto* mainMenu = static_cast<MainMenuState*>(myStateStack->GetState(StateId::MainMenu)))
        mainMenu->ResetPage();
}

void EndingState::Update(const UpdateContext& aContext)
{
    myTimer += aContext.deltaTime;
    // The phase test makes each swap fire once. At timer 6.02 with phase 0 the outro page appears
    // and phase becomes 1, so the next frame at 6.04 skips this branch.
    if (OUTRO_PAGE_TIME < myTimer && myTimer < BOOK_BACK_TIME && myPhase == 0)
    {
        myPhase = 1;
        myPage = MakeUISprite("sprites/UI/T_UI_Book_Pages_Outro.DDS", CANVAS_CENTRE);
        SoundManager::GetInstance().PlayOneShot("Page_Flip_3");
    }
    else if (BOOK_BACK_TIME < myTimer && myTimer < RETURN_TIME && myPhase == 1)
    {
        myPhase = 2;
        // The back cover is drawn 350 units right of centre, not centred like the pages.
        myPage = MakeUISprite("sprites/UI/T_UI_Book_Back.DDS", { CANVAS_CENTRE.x + 350.0f, CANVAS_CENTRE.y });
        SoundManager::GetInstance().PlayOneShot("Book_Close");
    }
    if (myTimer > RETURN_TIME)
        ReturnToMainMenu();
}

void EndingState::Render(uint32_t aPass)
{
    DrawScreenPass(aPass, myContext->cameraController, [this](Vela::SpriteDrawer& aDrawer, Vela::GraphicsStateStack&) {
        DrawSingleSprite(aDrawer, myBackground);
        DrawSingleSprite(aDrawer, myPage);
    });
}

// No action is handled here, so input never changes the sequence.
bool EndingState::OnInput(InputAction, const InputEvent&)
{
    return false;
}
