// Whole-game runs on fixture levels: a death and the respawn points, the orb picked up only where the
// player stands in it, the orb carried into its socket arming the exit that walks the player into the
// next level, the exit to the ending, and the sounds left after many level changes.
#include "Levels/LevelData.h"
#include "Menus/EndingState.h"
#include "Player/Player.h"
#include "Screens/TransitionState.h"
#include "Sound/SoundManager.h"
#include "Spine/Game.h"

#include "Support/GameTestHarness.h"

#include "mire/stringRegistry/StringRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <string>
#include <optional>

using namespace VelaTest;
using namespace Vela::Literals;

namespace
{
    // The feet height the fixture levels use for a player standing on Floor().
    constexpr float FEET = FIXTURE_FEET;
    // Passed as RunUntil's frame length when waiting through fades and countdowns. At this length,
    // 600 frames span 60 s.
    constexpr float LONG_FRAME = 0.1f;

    // A placed box scaled 3 on each axis, with aType stored as its BoxType property and a skinned
    // model attached.
    FixtureObject Box(Vela::Vector2<float> aPosition, int aType)
    {
        FixtureObject box = Placed("Interactable_Box_Snail", { aPosition.x, aPosition.y, 0 }, { 3, 3, 3 });
        box.properties.push_back(FixtureProperty("BoxType", "Int", aType));
        box.properties.push_back(FixtureProperty("Model", "Model", FixtureModel(SKINNED_MODEL)));
        return box;
    }
    // Fades and countdowns may run with long frames: the player is locked meanwhile.
    class GameFlowTest : public HeadlessGameTest
    {
    protected:
        // Builds two fixture levels. The second defaults to a bare floor, for tests whose exits
        // never reach it.
        void Start(const std::vector<FixtureObject>& someLevel0, const std::vector<FixtureObject>& someLevel1 = { Floor() })
        {
            MakeGame(someLevel0, someLevel1);
            // An ASSERT that fails inside MakeGame only returns from MakeGame, so the failure is
            // checked here before the game is driven.
            if (HasFatalFailure())
                return;
            // Out of the logo screens straight into play, as the menus do.
            Stack().StartLevel("level_0"_sid);
            // Waits up to 600 long frames for the Game state to reach the top of the stack.
            ASSERT_TRUE(RunUntil([this] { return IsTop(StateId::Game); }, 600, LONG_FRAME));
        }
    };
}

TEST_F(GameFlowTest, DeathsRespawnAtTheSpawnBeforeAnyCheckPointThenAtTheLastOne)
{
    // The spawn is at x 0. The left death box spans -180 to -120. The check point spans 90 to 110.
    // The right death box spans 220 to 280. Walking left dies before any check point; walking
    // right crosses the check point, then dies.
    Start({ Floor(), Placed("TOB", { 0, FEET, 0 }), Zone("DeathBox", { -150, 100 }, { 30, 100 }), Zone("CheckPoints", { 100, 60 }, { 10, 100 }),
            Zone("DeathBox", { 250, 100 }, { 30, 100 }) });
    SoundManager& sounds = SoundManager::GetInstance();
    // The SoundManager singleton outlives each test, so the count is compared as a difference from
    // here.
    const uint32_t losses = sounds.CountStarts("Player_Lose");
    Press('A');
    ASSERT_TRUE(RunUntil([this] { return ThePlayer().GetAnimFlags().dead; }, 300));
    Release('A');
    EXPECT_EQ(sounds.CountStarts("Player_Lose"), losses + 1) << "one death, one sound";
    EXPECT_TRUE(ThePlayer().IsLocked());
    // Right after the death, a Transition state is on top of the game.
    EXPECT_EQ(Stack().TopId(), static_cast<int>(StateId::Transition));
    ASSERT_TRUE(RunUntil([this] { return Stack().TopId() == static_cast<int>(StateId::Game); }, 600, LONG_FRAME));
    EXPECT_FALSE(ThePlayer().IsLocked());
    EXPECT_FLOAT_EQ(ThePlayer().GetPosition().x, 0.0f) << "no check point yet: back at the level's spawn";

    Press('D');
    ASSERT_TRUE(RunUntil([this] { return ThePlayer().GetAnimFlags().dead; }, 300));
    Release('D');
    ASSERT_TRUE(RunUntil([this] { return Stack().TopId() == static_cast<int>(StateId::Game); }, 600, LONG_FRAME));
    EXPECT_FLOAT_EQ(ThePlayer().GetPosition().x, 100.0f) << "the check point walked through";
}

TEST_F(GameFlowTest, TheOrbSeatedInItsSocketArmsTheExitThatStartsTheNextLevel)
{
    Start({ Floor(), Placed("TOB", { -300, FEET, 0 }), Placed("Orb", { -300, 100, 0 }, { 100, 100, 100 }),
            Placed("Socket", { -300, 230, 0 }, { 120, 120, 120 }), Exit({ 0, 100 }, "level_1", false), Box({ -700, 0 }, 1), Box({ -480, 0 }, 2) },
          { Floor(), Placed("TOB", { 500, FEET, 0 }) });
    // The size is checked first so that front() below is never called on an empty list.
    ASSERT_EQ(TheGame().GetOrbs().size(), 1u);
    Orb& orb = TheGame().GetOrbs().front();
    Socket& socket = TheGame().GetSockets().front();
    EndTrigger& exit = TheGame().GetEndTriggers().front();
    // The orb falls to the floor first, and Interact is tried only once it has landed.
    ASSERT_TRUE(RunUntil([&] { return orb.HasLanded(); }, 200));
    EXPECT_TRUE(orb.GetHum().IsActive());

    // The orb was placed at the spawn's x, so the player already stands inside it.
    Tap('E');
    ASSERT_TRUE(orb.IsCarried()) << "the player stands in the orb: Interact picks it up";
    EXPECT_TRUE(ThePlayer().IsCarryingOrb());
    ASSERT_TRUE(RunUntil([&] { return orb.GetPosition().y > 130.0f; }, 300)) << "the carried orb floats up after the player";
    EXPECT_TRUE(SaveScreenshot("puzzles/player_orb_carried.png"));
    // The exit stays inactive while the orb is carried.
    EXPECT_FALSE(exit.GetCollider().active);
    Tap('E');
    // The second Interact lets go of the orb over the socket, which is placed directly above the
    // spawn.
    ASSERT_TRUE(RunUntil([&] { return socket.IsSeated(); }, 60));
    EXPECT_TRUE(socket.IsFilled());
    EXPECT_TRUE(exit.GetCollider().active || exit.IsActivated()) << "the filled socket arms the exit";
    // Seated once the remainder is below (1, 1, 1) in the lexicographic order: here the x parts already agree.
    EXPECT_NEAR(orb.GetPosition().x, socket.GetCollider().x, 1.0f);

    // The player's first moves after the build leave the orb's hum alone.
    const uint32_t stairs = SoundManager::GetInstance().CountStarts("StairCase");
    // The exit lies to the right at x 0, 300 units from the spawn.
    Press('D');
    ASSERT_TRUE(RunUntil([&] { return exit.IsActivated(); }, 300));
    Release('D');
    EXPECT_EQ(SoundManager::GetInstance().CountStarts("StairCase"), stairs + 1) << "the exit taking the player raises the stair";
    EXPECT_TRUE(ThePlayer().IsLocked());
    ASSERT_TRUE(RunUntil([&] { return exit.IsWalkingOut(); }, 600)) << "walked to the exit's centre";
    // Waits for the loader to switch to level_1. The player should then stand at that level's
    // spawn of x 500.
    ASSERT_TRUE(RunUntil([this] { return TheGame().GetLevelLoader().GetCurrentLevelKey() == "level_1"_sid; }, 600, LONG_FRAME));
    EXPECT_FLOAT_EQ(ThePlayer().GetPosition().x, 500.0f);
    ASSERT_TRUE(RunUntil([this] { return Stack().TopId() == static_cast<int>(StateId::Game); }, 600, LONG_FRAME));
    EXPECT_FALSE(ThePlayer().IsLocked());
}

TEST_F(GameFlowTest, InteractPicksTheOrbUpOnlyWhereThePlayerStandsInIt)
{
    // The orb is placed at the spawn's x.
    Start({ Floor(), Placed("TOB", { 0, FEET, 0 }), Placed("Orb", { 0, 100, 0 }, { 100, 100, 100 }) });
    ASSERT_EQ(TheGame().GetOrbs().size(), 1u);
    Orb& orb = TheGame().GetOrbs().front();
    ASSERT_TRUE(RunUntil([&] { return orb.HasLanded(); }, 200));
    // Walks with the key held until the player's centre is past the mark, then lets go.
    const auto walkRightTo = [&](float aMark) {
        Press('D');
        const bool reached = RunUntil([&] { return ThePlayer().GetPosition().x > aMark; }, 600);
        Release('D');
        // One more frame after the release lets the key-up take effect before the caller taps
        // Interact.
        Frames(1);
        return reached;
    };
    const auto walkLeftTo = [&](float aMark) {
        Press('A');
        const bool reached = RunUntil([&] { return ThePlayer().GetPosition().x < aMark; }, 600);
        Release('A');
        Frames(1);
        return reached;
    };
    // The orb's rectangle is 100 wide: a player 400 away is far out of it, one 15 away is well inside.
    constexpr float FAR = 400.0f;
    constexpr float NEAR = 15.0f;

    // Touched where the player starts, then left behind.
    ASSERT_TRUE(walkRightTo(FAR));
    Tap('E');
    EXPECT_FALSE(orb.IsCarried()) << "Interact far from the orb does nothing";
    EXPECT_FALSE(ThePlayer().IsCarryingOrb());
    // Moves the player's centre to within 15 of the orb's centre, well inside the orb's half width
    // of 50.
    ASSERT_TRUE(walkLeftTo(orb.GetPosition().x + NEAR));
    Tap('E');
    ASSERT_TRUE(orb.IsCarried()) << "back in the orb, Interact picks it up";
    EXPECT_TRUE(ThePlayer().IsCarryingOrb());

    // Carried at a run the orb trails far behind; dropped there, it falls without touching the player.
    ASSERT_TRUE(walkRightTo(1200.0f));
    // The player is more than 400 ahead before the drop, so the orb falls far from the player.
    ASSERT_GT(ThePlayer().GetPosition().x - orb.GetPosition().x, FAR);
    Tap('E');
    ASSERT_FALSE(orb.IsCarried());
    EXPECT_FALSE(ThePlayer().IsCarryingOrb());
    ASSERT_TRUE(RunUntil([&] { return orb.HasLanded(); }, 300));
    // Still more than 400 apart after landing, so the drop did not bring the orb back to the
    // player.
    ASSERT_GT(ThePlayer().GetPosition().x - orb.GetPosition().x, FAR);
    Tap('E');
    EXPECT_FALSE(orb.IsCarried()) << "Interact far from the dropped orb does nothing";
    EXPECT_FALSE(ThePlayer().IsCarryingOrb());
    ASSERT_TRUE(walkLeftTo(orb.GetPosition().x + NEAR));
    Tap('E');
    EXPECT_TRUE(orb.IsCarried()) << "back at the dropped orb, Interact picks it up";
    EXPECT_TRUE(ThePlayer().IsCarryingOrb());
}

TEST_F(GameFlowTest, TheLastExitPushesTheEndingUnderAWarmRevealFade)
{
    // An exit at x 150 leading to "Credits".
    Start({ Floor(), Placed("TOB", { 0, FEET, 0 }), Exit({ 150, 100 }, "Credits", true) });
    EndTrigger& exit = TheGame().GetEndTriggers().front();
    Press('D');
    ASSERT_TRUE(RunUntil([&] { return exit.IsActivated(); }, 200));
    Release('D');
    ASSERT_TRUE(RunUntil([&] { return exit.IsWalkingOut(); }, 600));
    ASSERT_TRUE(RunUntil([&] { return exit.IsFinished(); }, 600, LONG_FRAME));
    // The ending must sit directly under the fade: Transition is on top and Ending is one below
    // it.
    const std::vector<int>& states = Stack().GetStates();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.back(), static_cast<int>(StateId::Transition));
    EXPECT_EQ(states[states.size() - 2], static_cast<int>(StateId::Ending));
    const TransitionState& fade = static_cast<const TransitionState&>(*Stack().Top());
    EXPECT_TRUE(fade.IsRevealing());
    // The fade's colour is checked as 0–255 components scaled to 0–1: 235, 230 and 120.
    EXPECT_NEAR(fade.GetSprite().myColor.r, 235.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(fade.GetSprite().myColor.g, 230.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(fade.GetSprite().myColor.b, 120.0f / 255.0f, 1e-4f);
    // Ending is back on top only after the transition is popped.
    ASSERT_TRUE(RunUntil([this] { return Stack().TopId() == static_cast<int>(StateId::Ending); }, 600, LONG_FRAME)) << "the finished exit pops the fade";
}

TEST_F(GameFlowTest, LevelChangesLeaveNoSoundsBehind)
{
    Start({ Floor(), Placed("TOB", { 0, FEET, 0 }), Placed("Orb", { 200, 100, 0 }, { 100, 100, 100 }) });
    SoundManager& sounds = SoundManager::GetInstance();
    // The count after the first build is the baseline that every later rebuild must return to.
    const int32_t firstBuild = sounds.CountActiveSounds();
    for (int change = 0; change < 10; ++change)
    {
        Stack().StartLevel("level_0"_sid);
        // Odd changes walk left and even changes walk right, for 8 frames, followed by 3 frames
        // with no key held.
        Press(change % 2 ? 'A' : 'D');
        Frames(8);
        Release(change % 2 ? 'A' : 'D');
        Frames(3);
    }
    EXPECT_EQ(sounds.CountActiveSounds(), firstBuild);
    // Each build started the hum after the selection's idle loop had been freed; leaving Idle must not stop it.
    // The player waits for the last build's reveal before it walks.
    ASSERT_TRUE(RunUntil([this] { return Stack().TopId() == static_cast<int>(StateId::Game); }, 600));
    Press('D');
    Frames(8);
    Release('D');
    ASSERT_EQ(TheGame().GetOrbs().size(), 1u);
    // The player has left Idle, which is the change that must not stop the orb's hum.
    EXPECT_NE(ThePlayer().GetAnimStateMachine().GetCurrentState()->GetId(), AnimStateId::Idle);
    EXPECT_TRUE(TheGame().GetOrbs().front().GetHum().IsActive());
}

TEST_F(GameFlowTest, AnExitToAnUnknownSceneReturnsToTheMainMenu)
{
    // "level_9" is not among the fixture levels built by Start.
    Start({ Floor(), Placed("TOB", { 0, FEET, 0 }), Exit({ 150, 100 }, "level_9", true) });
    EndTrigger& exit = TheGame().GetEndTriggers().front();
    Press('D');
    ASSERT_TRUE(RunUntil([&] { return exit.IsActivated(); }, 200));
    Release('D');
    ASSERT_TRUE(RunUntil([&] { return exit.IsWalkingOut(); }, 600));
    // The game falls back to the main menu as the only state left on the stack, and the loader
    // still reports level_0.
    ASSERT_TRUE(RunUntil([this] { return Stack().TopId() == static_cast<int>(StateId::MainMenu); }, 600, LONG_FRAME));
    EXPECT_EQ(Stack().GetStates().size(), 1u);
    EXPECT_EQ(TheGame().GetLevelLoader().GetCurrentLevelKey(), "level_0"_sid);
}

TEST_F(GameFlowTest, AnExitToALevelThatFailedToLoadSaysWhyAgainAndReturnsToTheMainMenu)
{
    // Writes text that is not valid level data where level 2's file is read, so loading it fails.
    WriteFixtureFile(myRoot.Path() / "levels/Main Levels/Level 2.leveldata" / FixtureUuid(0), "{ broken");
    Start({ Floor(), Placed("TOB", { 0, FEET, 0 }), Exit({ 150, 100 }, "level_2", true) });
    // The ready flag is the worker's completion gate.
    while (!TheGame().GetLevelLoader().IsReady())
        std::this_thread::yield();
    // The loader keeps the reason for level_2's failure once it is ready.
    const std::optional<std::string> failure = TheGame().GetLevelLoader().GetLoadFailure("level_2"_sid);
    ASSERT_TRUE(failure.has_value());

    EndTrigger& exit = TheGame().GetEndTriggers().front();
    Press('D');
    ASSERT_TRUE(RunUntil([&] { return exit.IsActivated(); }, 200));
    Release('D');
    ASSERT_TRUE(RunUntil([&] { return exit.IsWalkingOut(); }, 600));
    // Only the run that returns to the menu is captured, so the error printed on the exit is what
    // gets compared.
    testing::internal::CaptureStderr();
    const bool backAtTheMenu = RunUntil([this] { return Stack().TopId() == static_cast<int>(StateId::MainMenu); }, 600, LONG_FRAME);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(backAtTheMenu) << "not left in an empty level";
    EXPECT_EQ(Stack().GetStates().size(), 1u);
    // Equality means the stored reason is printed once, as a single line, with nothing else
    // written to stderr.
    EXPECT_EQ(errors, *failure + "\n");
    EXPECT_EQ(TheGame().GetLevelLoader().GetCurrentLevelKey(), "level_0"_sid);
}
