/*
 * Runs two cameras: a perspective camera that follows a target transform, and an orthographic
 * camera for 2D. Init resets the tuning, builds the perspective projection from the render size,
 * shifts the camera by the offset and sets a y-up orthographic camera. ResetForLevel only resets
 * the tuning and rebuilds the projection. Update is called each frame: it eases the camera towards
 * the target's position plus the offset, and eases the field of view towards the value SetFov
 * asked for.
 */
#include "Camera/CameraController.h"

#include "Core/GameGlobals.h"

#include "mire/core/Engine.h"
#include "mire/settings/Settings.h"

#include <algorithm>

CameraController::CameraController()
    : myPerspectiveCamera(std::make_unique<Vela::Camera>()), myOrthographicCamera(std::make_unique<Vela::Camera>())
{
}

CameraController::~CameraController()
{
    myOrthographicCamera.reset();
    myPerspectiveCamera.reset();
}

Vela::Vector2<float> CameraController::GetRenderSize() const
{
    const Vela::Engine* engine = Vela::Engine::GetInstance();
    // Without an engine instance the render size comes from the saved engine settings instead.
    const Vela::EngineConfiguration& configuration = engine ? engine->myConfiguration : Vela::Settings::GetEngineConfiguration();
    return { static_cast<float>(configuration.myRenderWidth), static_cast<float>(configuration.myRenderHeight) };
}

void CameraController::Init()
{
    ResetTuning();

    const Vela::Vector2<float> renderSize = GetRenderSize();
    myPerspectiveCamera->SetPerspectiveProjection(myCurrentFov, renderSize, myNearPlane, myFarPlane);
    Vela::Matrix4x4<float> transform = myPerspectiveCamera->GetTransform();
    // The offset is added to the camera's current translation, not set as an absolute position.
    transform.SetTranslation(transform.GetTranslation() + myOffset);
    myPerspectiveCamera->SetTransform(transform);

    // y up for the screens' 2D layer; replaces the y-down projection of ResizeOrthographic.
    myOrthographicCamera->SetOrthographicProjection(0.0f, renderSize.x, 0.0f, renderSize.y, -1.0f, 1.0f);
    myOrthographicCamera->SetTransform(Vela::Matrix4x4<float>());
    // Update moves nothing until a follow target is set again.
    myTarget = nullptr;
}

void CameraController::ResetForLevel()
{
    ResetTuning();
    myPerspectiveCamera->SetPerspectiveProjection(myCurrentFov, GetRenderSize(), myNearPlane, myFarPlane);
}

void CameraController::ResetTuning()
{
    myOffset = { 0.0f, 250.0f, -1000.0f };
    myHeightScale = 250.0f;
    myReferenceFov = 37.0f;
    myLookAhead = 190.0f;
    myHeld = false;
    // Current and target fov start equal, so Update does not animate the field of view straight
    // after a reset.
    myFovTarget = myCurrentFov = myDefaultFov = 90.0f;
    mySecondarySmoothing = myDefaultSecondarySmoothing = 0.03f;
    myNearPlane = 0.5f;
    myFarPlane = 4000.0f;
    myFollowSmoothing = myDefaultFollowSmoothing = 0.03f;
}

void CameraController::Update()
{
    if (myTarget)
    {
        const Vela::Vector3<float> target = myTarget->GetTranslation();
        Vela::Vector3<float> desired = target + myOffset;
        // Look-ahead pushes the point along x in the facing direction; a held camera ignores it.
        if (!myHeld)
            desired.x += myLookDirection * myLookAhead;
        Vela::Matrix4x4<float> transform = myPerspectiveCamera->GetTransform();
        const Vela::Vector3<float> position = transform.GetTranslation();
        // A fixed fraction per frame: the follow is frame-rate dependent by design.
        transform.SetTranslation(position + (desired - position) * myFollowSmoothing);
        myPerspectiveCamera->SetTransform(transform);
    }

    if (myCurrentFov != myFovTarget)
    {
        // The fov eases with the follow factor. For example, at 90 with a target of 60 it moves 90
        // + (60 - 90) * 0.03 = 89.1 in one frame.
        myCurrentFov += (myFovTarget - myCurrentFov) * myFollowSmoothing;
        // The height uses the target fov, so it jumps at once while the fov eases. For example, (1
        // - 37 / 90) * 250 ≈ 147.2.
        myOffset.y = (1.0f - myReferenceFov / myFovTarget) * myHeightScale;
        myPerspectiveCamera->SetPerspectiveProjection(myCurrentFov, GetRenderSize(), myNearPlane, myFarPlane);
    }
}

void CameraController::SetFov(float aFov)
{
    // A target of 0 would send the height offset to infinity.
    myFovTarget = std::clamp(aFov, MIN_FOV, MAX_FOV);
}

void CameraController::SetPosition(const Vela::Vector3<float>& aPosition)
{
    Vela::Matrix4x4<float> transform = myPerspectiveCamera->GetTransform();
    transform.SetTranslation(aPosition);
    myPerspectiveCamera->SetTransform(transform);
}

void CameraController::ResizeOrthographic()
{
    // Uses the game's global render size, with top 0 and bottom at renderHeight, so y points down;
    // Init later replaces this with a y-up projection.
    myOrthographicCamera->SetOrthographicProjection(0.0f, GameGlobals::renderWidth, GameGlobals::renderHeight, 0.0f, -1.0f, 1.0f);
}
