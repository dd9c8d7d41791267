/*
 * Runs the game: the collision manager, level loader, camera controller, state stack and input
 * mapper, linked through one shared context. Init sets up the window, sounds, first level, logo
 * screen and input observers, then ClearAndLoad builds the current level. Update runs once per
 * frame with level starts deferred until it returns; it updates input, sound and the top screen,
 * runs collisions only under the play screen and handles respawns under the fade. ClearAndLoad
 * destroys the last build, copies the level's records into live objects, registers their colliders
 * and ends with a reveal fade and a locked player.
 */
#include "Spine/Game.h"

#include "Core/GameGlobals.h"
#include "Levels/LevelCollision.h"
#include "Levels/LevelData.h"
#include "Player/Player.h"
#include "Sound/SoundManager.h"

#include "mire/animation/AnimationPlayer.h"
#include "mire/audio/AudioClock.h"
#include "mire/core/Engine.h"
#include "mire/core/WindowsWindow.h"
#include "mire/math/MathFunctions.h"
#include "mire/stringRegistry/StringRegistry.h"

#include "Platform/window/MessageQueue.h"

#include <cstdio>

using namespace Vela::Literals;

namespace
{
    // The order in which the stack registers for the game's actions.
    constexpr InputAction OBSERVED_ACTIONS[] = {
        InputAction::KeyM,      InputAction::OpenOptions, InputAction::StartGame, InputAction::Pause,    InputAction::CloseMenu,
        InputAction::KeyQ,      InputAction::Click,       InputAction::Skip,      InputAction::Crouch,   InputAction::Jump,
        InputAction::MoveLeft,  InputAction::MoveRight,   InputAction::Interact,  InputAction::Confirm,  InputAction::MenuDown,
        InputAction::MenuLeft,  InputAction::MenuRight,   InputAction::MenuUp,    InputAction::Back,
    };
    // A new action stops compilation until it is listed here, so the table always has one entry
    // per action. Duplicates are not checked.
    static_assert(std::size(OBSERVED_ACTIONS) == INPUT_ACTION_COUNT);

    // How far behind the player along z the camera starts when a level loads. Respawns use the
    // closer distance below.
    constexpr float PLAYER_START_CAMERA_DISTANCE = 1000.0f;
    constexpr float RESPAWN_CAMERA_DISTANCE = 800.0f;
    constexpr float RESPAWN_FADE_SPEED = 1.5f;
    // Every level starts with a white reveal at the fade's first speed, whatever the last fade used.
    constexpr float LEVEL_START_FADE_SPEED = 2.0f;

    // Called again in every Update, so the globals follow the configuration's render size.
    void CopyRenderSize()
    {
        const Vela::EngineConfiguration& configuration = Vela::Engine::GetInstance()->myConfiguration;
        GameGlobals::renderWidth = static_cast<float>(configuration.myRenderWidth);
        GameGlobals::renderHeight = static_cast<float>(configuration.myRenderHeight);
    }

    // Adds the collider to the dynamic set. With a null observer, the collider is registered but
    // no object is told of its contacts.
    void Register(CollisionManager& aCollision, Collider& aCollider, Observers::ColliderObserver* anObserver)
    {
        aCollision.AddDynamic(&aCollider);
        if (anObserver)
        {
            aCollider.AddObserver(anObserver);
        }
    }

    // A level started from inside the update is carried out once the update has finished with the
    // objects that the level build destroys.
    class DeferredLevelStarts
    {
    public:
        // Scoped to one Update and built first, so every StartLevel asked for during the frame
        // waits. The destructor lifts the deferral, then runs the kept start after the enemies,
        // orbs, sockets and triggers have finished their updates.
        explicit DeferredLevelStarts(StateStack& aStack) : myStack(aStack) { myStack.SetDeferLevelStarts(true); }
        ~DeferredLevelStarts()
        {
            myStack.SetDeferLevelStarts(false);
            myStack.RunDeferredLevelStart();
        }
        DeferredLevelStarts(const DeferredLevelStarts&) = delete;
        DeferredLevelStarts& operator=(const DeferredLevelStarts&) = delete;

    private:
        StateStack& myStack;
    };
}

Game::Game(Vela::InputManager* anInputManager)
    : myContext{ &myCollisionManager, &myLevelLoader, &myCameraController, nullptr }
    , myCollisionManager(SIGHT_OCCLUDER_RADIUS, &myContext)
    , myLevelLoader(&myContext, this)
    , myStateStack(&myContext, &myInputMapper)
    , myInputManager(anInputManager)
    , myInputMapper(anInputManager)
{
}

Game::~Game() = default;

void Game::Init()
{
    CopyRenderSize();
    Vela::Engine::GetInstance()->myWindow->SetFullscreen(true);
    myCameraController.ResizeOrthographic();
    SoundManager::GetInstance().RegisterSounds();
    // The level is chosen before ClearAndLoad, which builds whichever level is current.
    myLevelLoader.SetCurrentLevel("level_0"_sid);
    myStateStack.Push(StateId::Logo);
    myInputMapper.InstallDefaultBindings();
    // The stack is registered for every action, in the table's order.
    for (InputAction action : OBSERVED_ACTIONS)
    {
        myInputMapper.AddObserver(&myStateStack, action);
    }

    myCameraController.Init();
    // Dereferenced without a check, so the context's player must be set before Init reaches this
    // point.
    Player& player = *myContext.player;
    myCameraController.SetTarget(&player.GetModelTransform());
    myCameraController.SetDefaultTarget(&player.GetModelTransform());

    myCamera.SetTransform(myCameraController.GetPerspectiveCamera().GetTransform());
    // A 90 degree field of view over the render size, drawing from 0.5 to 5000 units.
    myCamera.SetPerspectiveProjection(90.0f, { GameGlobals::renderWidth, GameGlobals::renderHeight }, 0.5f, 5000.0f);
    myUpdateContext.inputMapper = &myInputMapper;
    // The reveal fade that ClearAndLoad pushes goes on top of the logo screen pushed above.
    ClearAndLoad();
}

void Game::Update(float aDeltaTime)
{
    const DeferredLevelStarts deferred(myStateStack);

    CopyRenderSize();
    myCameraController.Update();
    myUpdateContext.deltaTime = aDeltaTime;
    // Input is updated before the state stack, so the top screen acts on this frame's presses.
    myInputMapper.Update();
    // Under a test's stepped audio clock the sounds move on by the game's step; the device's own clock otherwise.
    Vela::AudioClock::Advance(aDeltaTime);
    SoundManager::GetInstance().Update();
    if (myStateStack.Update(myUpdateContext))
    {
        // An empty stack ends the game through the platform's quit message, but the rest of this
        // frame still runs.
        Vela::Platform::PostQuitMessage(0);
    }

    if (myStateStack.TopId() == static_cast<int>(StateId::Game))
    {
        // Collisions run only while the play screen is on top, so contacts pause under menus and
        // fades.
        myCollisionManager.Update();
    }
    // Asked again: the collision pass may just have put a fade on top (a death box).
    if (myStateStack.TopId() == static_cast<int>(StateId::Transition))
    {
        RespawnUnderFade();
    }

    // The enemies, orbs, sockets and triggers update whatever screen is on top.
    for (Glomp& glomp : someGlomps)
    {
        glomp.Update(aDeltaTime);
        // Grounded comes from this frame's overlap between the glomp's ground collider and any
        // other collider, checked after the glomp's own update.
        glomp.SetGrounded(myCollisionManager.IsOverlappingAny(glomp.GetGroundCollider()));
    }
    for (Eyecorn& eyecorn : someEyecorns)
    {
        eyecorn.Update(aDeltaTime);
    }
    for (Orb& orb : someOrbs)
    {
        orb.Update(myUpdateContext);
    }
    for (Socket& socket : someSockets)
    {
        socket.Update(myUpdateContext);
    }
    for (EndTrigger& trigger : someEndTriggers)
    {
        trigger.Update(myUpdateContext);
    }

    if (myInputMapper.IsDown(InputAction::MoveLeft))
    {
        myCameraController.SetLookDirection(-1.0f);
    }
    // With both held, MoveRight is checked last and wins.
    if (myInputMapper.IsDown(InputAction::MoveRight))
    {
        myCameraController.SetLookDirection(1.0f);
    }
}

void Game::RespawnUnderFade()
{
    Player& player = *myContext.player;
    // During the reveal, a dead player is revived and every glomp goes back to its spawn.
    if (myStateStack.IsFadeRevealing())
    {
        if (player.IsDead())
        {
            player.Revive();
            for (Glomp& glomp : someGlomps)
            {
                glomp.ResetToSpawn();
            }
        }
        // A default-built animation player's pose is applied on every revealing frame.
        player.GetAnimatedModel().SetPose(Vela::AnimationPlayer().GetPose());
        if (myStateStack.IsFadeFinished())
        {
            // A finished reveal pops the fade and unlocks the player.
            myStateStack.Pop();
            player.SetLocked(false);
        }
    }
    // The same fade, also when it was popped just above.
    if (myStateStack.IsFadeCovering() && myStateStack.IsFadeFinished())
    {
        // A finished cover starts the reveal at once and moves the camera to 800 units behind the
        // player while the screen is still covered.
        myStateStack.Reveal(RESPAWN_FADE_SPEED);
        const Vela::Vector3<float> position = player.GetPosition();
        myCameraController.SetPosition({ position.x, position.y, position.z - RESPAWN_CAMERA_DISTANCE });
    }
    // The player updates on every frame the fade is on top, whether revealing or covering.
    player.Update(myUpdateContext);
}

void Game::ClearAndLoad()
{
    SoundManager& sound = SoundManager::GetInstance();
    sound.StopAllOneShots(false);
    sound.StopAllLooping(true);
    printf("ClearAndLoad start - active audio: %d\n", sound.CountActiveSounds());

    // The old objects go first. The hurt box observers and the collision manager's contents,
    // cleared below, may still refer to them.
    ClearLiveObjects();
    LevelData* level = myLevelLoader.GetCurrentLevel();
    Player& player = *myContext.player;
    // The player's hurt box outlives the objects that observed it in the last build.
    player.GetHurtBox().observers.clear();
    // Boxes and floors are built before the collision rebuild, because LevelDynamics gathers their
    // colliders for it.
    if (level)
    {
        BuildMovableBoxes(*level);
        BuildFloors(*level);
    }
    myCollisionManager.Clear();
    // The objects built after this add their colliders one by one through Register.
    RebuildCollision(myContext, LevelDynamics());

    // The last level's rooms, zones and exit leave nothing behind.
    myCameraController.ResetForLevel();
    // The target and position are set after the reset. The camera starts 1000 units behind the
    // player along z.
    myCameraController.SetTarget(&player.GetModelTransform());
    const Vela::Vector3<float> position = player.GetPosition();
    myCameraController.SetPosition({ position.x, position.y, position.z - PLAYER_START_CAMERA_DISTANCE });

    // Orbs and end triggers must exist before sockets, which take the first of each.
    if (level)
    {
        BuildCameraZones(*level);
        BuildOrbs(*level);
        BuildEndTriggers(*level);
        BuildSockets(*level);
        BuildEnemies(*level);
    }
    RunRevealFade();

    // Turns the player 90 degrees about y before Init.
    Vela::RotationFromEulerDegrees(player.GetModelTransform(), { 0.0f, 90.0f, 0.0f });
    player.Init();
    // After Init, which unlocks: the player waits for the reveal to finish.
    player.SetLocked(true);

    myIsLoaded = true;
    printf("ClearAndLoad done - active audio: %d\n", sound.CountActiveSounds());
}

void Game::ClearLiveObjects()
{
    someGlomps.clear();
    someEyecorns.clear();
    someCameraColliders.clear();
    someOrbs.clear();
    someSockets.clear();
    someEndTriggers.clear();
    someMovableBoxes.clear();
    someFloors.clear();
    someStairs.clear();
    // The context's box pointer is set again to this build's container.
    myContext.movableBoxes = &someMovableBoxes;
}

std::vector<Collider*> Game::LevelDynamics()
{
    std::vector<Collider*> colliders;
    for (MovableBox& box : someMovableBoxes)
    {
        colliders.push_back(&box.GetCollider());
    }
    for (BreakableFloor& floor : someFloors)
    {
        // Floors without a collider are left out.
        if (floor.GetCollider())
        {
            colliders.push_back(floor.GetCollider());
        }
    }
    return colliders;
}

void Game::BuildCameraZones(LevelData& aLevel)
{
    // Reserved up front. Colliders are registered in a second pass, after every zone is in place,
    // so the collision manager gets addresses from the finished container.
    someCameraColliders.reserve(aLevel.cameraColliders.size());
    for (const CameraCollider& record : aLevel.cameraColliders)
    {
        CameraCollider& zone = someCameraColliders.emplace_back();
        zone.Init({ record.GetCollider().halfWidth, record.GetCollider().halfHeight }, record.GetBasePoint());
        zone.SetCameraController(&myCameraController);
        zone.SetPosition(record.GetOffset());
        zone.SetFovZoom(record.GetFovZoom());
        zone.SetCameraSpeed(record.GetCameraSpeed());
        zone.SetFovZoomSpeed(record.GetFovZoomSpeed());
        zone.SetIsRoom(record.IsRoom());
    }
    for (CameraCollider& zone : someCameraColliders)
    {
        Register(myCollisionManager, zone.GetCollider(), &zone);
    }
}

void Game::BuildOrbs(LevelData& aLevel)
{
    for (Orb& record : aLevel.orbs)
    {
        // Each orb takes the player, the context and the input manager, then the record's model
        // and collider before Init.
        Orb& orb = someOrbs.emplace_back(myContext.player, &myContext, myInputManager);
        orb.GetModelInstance() = record.GetModelInstance();
        orb.SetCollider(record.GetCollider());
        orb.Init();
    }
    // Registered after all orbs are built, as with the camera zones.
    for (Orb& orb : someOrbs)
    {
        Register(myCollisionManager, orb.GetCollider(), &orb);
    }
}

void Game::BuildEndTriggers(LevelData& aLevel)
{
    // The stairs are copied so that the exit turns this build's stair, not the level's record.
    someStairs.assign(aLevel.stairs.begin(), aLevel.stairs.end());
    RotatingStairRecord* stair = nullptr;
    // If several records are stairs with an effect, the last one wins. With none, the triggers get
    // null.
    for (RotatingStairRecord& record : someStairs)
    {
        if (record.name == "Stair"_sid && record.effect)
        {
            stair = &record;
        }
    }
    for (EndTrigger& record : aLevel.endTriggers)
    {
        EndTrigger& trigger = someEndTriggers.emplace_back();
        const Collider& zone = record.GetCollider();
        trigger.Init({ zone.halfWidth, zone.halfHeight }, record.GetBasePoint());
        // The size and base point come through Init; the record's active flag and name are copied
        // onto the new collider.
        trigger.GetCollider().active = zone.active;
        trigger.GetCollider().name = zone.name;
        trigger.SetNextScene(record.GetNextScene());
        trigger.SetContext(&myContext);
        trigger.SetPlayer(myContext.player);
        trigger.SetStateStack(&myStateStack);
        // Every trigger shares the one stair.
        trigger.SetStair(stair);
    }
    for (EndTrigger& trigger : someEndTriggers)
    {
        Register(myCollisionManager, trigger.GetCollider(), &trigger);
    }
}

void Game::BuildSockets(LevelData& aLevel)
{
    for (Socket& record : aLevel.sockets)
    {
        Socket& socket = someSockets.emplace_back();
        socket.GetModelInstance() = record.GetModelInstance();
        socket.Init();
        // A socket sets its collider after Init, whereas an orb sets its collider before Init.
        socket.SetCollider(record.GetCollider());
        // Each socket takes the first orb and the first end trigger's collider, or null when the
        // level has none.
        socket.SetOrb(someOrbs.empty() ? nullptr : &someOrbs.front());
        socket.SetTarget(someEndTriggers.empty() ? nullptr : &someEndTriggers.front().GetCollider());
    }
    for (Socket& socket : someSockets)
    {
        Register(myCollisionManager, socket.GetCollider(), &socket);
    }
}

void Game::BuildMovableBoxes(const LevelData& aLevel)
{
    for (const BoxRecord& record : aLevel.boxes)
    {
        MovableBox& box = someMovableBoxes.emplace_back(&myContext);
        box.GetAnimatedModel() = record.animatedModel; // its translation is the authored position
        box.GetShader() = record.shader;
        box.GetClips() = record.clips;
        box.GetCollider() = record.collider;
        // The copied collider drops the record's observers, so contacts reach only observers added
        // for this box.
        box.GetCollider().observers.clear();
        box.SetBoxType(record.boxType);
        box.Init();
        // The collider type follows the box type after Init. Box types other than these two keep
        // the record's type.
        if (box.GetBoxType() == MovableBox::LIGHT)
        {
            box.GetCollider().type = ColliderType::Box;
        }
        else if (box.GetBoxType() == MovableBox::HEAVY)
        {
            box.GetCollider().type = ColliderType::HeavyBox;
        }
    }
}

void Game::BuildFloors(LevelData& aLevel)
{
    for (FloorRecord& record : aLevel.floors)
    {
        // Each floor is built from a pointer to the level's record, not from a copy of it.
        someFloors.emplace_back(&record);
    }
    // The floors' own colliders join the collision manager in its rebuild; here only the observers.
    for (BreakableFloor& floor : someFloors)
    {
        floor.Register();
    }
}

void Game::BuildEnemies(LevelData& aLevel)
{
    Player* player = myContext.player;
    // Used for both kinds: model and clips, Init, the enemy box from the template's collider, then
    // sight occluders added at the enemy's x and y.
    auto placeEnemy = [this](Enemy& anEnemy, EnemyTemplate& aTemplate) {
        SetUpGlomp(anEnemy, aTemplate);
        anEnemy.Init();
        anEnemy.InitEnemyBox(aTemplate.collider);
        const Vela::Vector3<float> position = anEnemy.GetPosition();
        anEnemy.SetSightOccluders(myCollisionManager.AddSightOccluders({ position.x, position.y }));
    };
    for (EnemyTemplate& enemy : aLevel.enemyTemplates)
    {
        // Glomps read two parameters and eyecorns six. Any other kind is skipped.
        if (enemy.kind == "glomp"_sid)
        {
            Glomp& glomp = someGlomps.emplace_back(player, &myStateStack, &myContext);
            glomp.SetParameters(enemy.GetParameter(0), enemy.GetParameter(1));
            placeEnemy(glomp, enemy);
        }
        else if (enemy.kind == "eyecorn"_sid)
        {
            Eyecorn& eyecorn = someEyecorns.emplace_back(player, &myStateStack, &myContext);
            eyecorn.SetParameters(enemy.GetParameter(0), enemy.GetParameter(1), enemy.GetParameter(2), enemy.GetParameter(3),
                                  enemy.GetParameter(4), enemy.GetParameter(5));
            placeEnemy(eyecorn, enemy);
        }
    }

    // Glomps observe both their enemy box and their ground collider. Eyecorn boxes are registered
    // with no observer. A null enemy box is not registered.
    for (Glomp& glomp : someGlomps)
    {
        if (glomp.GetEnemyBox())
        {
            Register(myCollisionManager, *glomp.GetEnemyBox(), &glomp);
        }
        Register(myCollisionManager, glomp.GetGroundCollider(), &glomp);
    }
    for (Eyecorn& eyecorn : someEyecorns)
    {
        if (eyecorn.GetEnemyBox())
        {
            Register(myCollisionManager, *eyecorn.GetEnemyBox(), nullptr);
        }
    }
}

void Game::RunRevealFade()
{
    myStateStack.Push(StateId::Transition);
    // Reveal leaves the colour as it was, so white is set here, and the speed is the fixed
    // level-start speed.
    myStateStack.Reveal(LEVEL_START_FADE_SPEED);
    myStateStack.SetFadeColor({ 1.0f, 1.0f, 1.0f });
}

void Game::SetUpGlomp(Enemy& anEnemy, EnemyTemplate& aTemplate)
{
    anEnemy.GetModelInstance() = aTemplate.model;
    anEnemy.GetAnimatedModel() = aTemplate.animatedModel;
    // Only a glomp records a spawn: the position its copied model gives before Init.
    // RespawnUnderFade sends it back there through ResetToSpawn.
    if (Glomp* glomp = dynamic_cast<Glomp*>(&anEnemy))
    {
        glomp->SetSpawnPosition(anEnemy.GetPosition());
    }
    anEnemy.TakeClips(aTemplate.clips);
}
