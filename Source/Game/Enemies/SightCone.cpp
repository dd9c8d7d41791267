/*
 * Casts a fan of sight rays from an enemy and reports whether one reaches the player's hurt box,
 * with the collision manager testing each segment against an occluder set. A Glomp sets the fan up
 * with InitForGlomp, turns it with UpdateGlompFacing and tests it with TestGlomp. An Eyecorn uses
 * InitForEyecorn, UpdateScannerTransform and TestEyecorn, and also has a flattened plane drawn by
 * RenderScannerPlane. The plane's shader reads myCurrentColour as its alert flag.
 */
#include "Enemies/SightCone.h"

#include "Core/GameContext.h"
#include "Player/Player.h"
#include "World/CollisionManager.h"

#include "mire/core/Engine.h"
#include "mire/drawers/ModelDrawer.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsStateStack.h"
#include "mire/math/MathFunctions.h"
#include "mire/model/ModelFactory.h"

#include <cmath>
#include <cstdio>

namespace
{
    constexpr float DEGREES_TO_RADIANS = 0.017453292f;
    // The Eyecorn's angles count from straight down.
    constexpr float EYECORN_DOWN = 90.0f;
    constexpr float PLANE_SET_UP_SCALE = 10.0f;
    // UpdateScannerTransform scales the plane by myLength times this, so a cone 1000 long gives a
    // scale of 11.
    constexpr float PLANE_SCALE_PER_LENGTH = 0.011f;
    constexpr float PLANE_LENGTH_DIVISOR = 1.45f;
    const Vela::Vector3<float> PLANE_SET_UP_ROTATION{ -90.0f, 0.0f, -90.0f };
}

// aStep is the angle in degrees between neighbouring rays; the fan has no rays until an Init call
// sizes it.
SightCone::SightCone(GameContext* aContext, float aStep)
    : myStep(aStep)
    , myContext(aContext)
{
}

void SightCone::SizeRays()
{
    // There is one ray per step plus one, so both edges are cast: a 30° cone with a step of 2
    // gives 15 + 1 = 16 rays. A step of zero or less gives no rays.
    const float count = myStep > 0.0f ? std::trunc(myConeAngle / myStep) + 1.0f : 0.0f;
    // The test is negated so that a NaN count, which fails both comparisons, is reported too.
    if (!(count >= 0.0f && count <= static_cast<float>(MAX_RAY_COUNT)))
    {
        printf("Sight cone: angle %f with step %f gives no usable fan; limited\n", myConeAngle, myStep);
    }
    // A count above MAX_RAY_COUNT is clamped, and a negative or NaN count becomes 0.
    myRayCount = count > static_cast<float>(MAX_RAY_COUNT) ? MAX_RAY_COUNT : (count >= 0.0f ? static_cast<int32_t>(count) : 0);
    // A cone set up again with another angle must not cast past the end of the list.
    someRays.assign(static_cast<size_t>(myRayCount), SightRay{});
}

void SightCone::InitForGlomp(const Vela::Matrix4x4<float>& aTransform, bool aFacesLeft, float aLength)
{
    myLength = aLength;
    myFacingAngle = aFacesLeft ? 180.0f : 0.0f;
    myConeAngle = GLOMP_CONE_ANGLE;
    myCurrentColour = myNormalColour;
    myOrigin = aTransform.GetTranslation();
    SizeRays();
}

void SightCone::InitForEyecorn(const Vela::Matrix4x4<float>& aTransform, float aSightAngle, float aSightDistance)
{
    myLength = aSightDistance;
    myConeAngle = aSightAngle;
    myCurrentColour = myNormalColour;
    myDetection = 0.0f;
    myOrigin = aTransform.GetTranslation();
    SizeRays();

    myPlane = Vela::ModelFactory::GetInstance().GetModelInstance(PLANE_MODEL);
    myPlane.GetTransform().SetTranslation(aTransform.GetTranslation());
    Vela::RotationFromEulerDegrees(myPlane.GetTransform(), PLANE_SET_UP_ROTATION);
    FlattenPlane(PLANE_SET_UP_SCALE);
    myPlaneShader.Init(PLANE_VERTEX_SHADER, PLANE_PIXEL_SHADER);
}

// Refills the ray record at anIndex whether or not it hits, then asks the collision manager
// whether the segment reaches the hurt box past anOccluderSet. The result is false without a
// context or collision manager, and false for a hidden player even when the ray reaches.
bool SightCone::CastRay(size_t anIndex, Vela::Vector2<float> aStart, float anAngle, Player& aPlayer, int32_t anOccluderSet)
{
    const float radians = anAngle * DEGREES_TO_RADIANS;
    SightRay& ray = someRays[anIndex];
    ray.length = myLength;
    ray.startX = aStart.x;
    ray.startY = aStart.y;
    ray.cosine = std::cos(radians);
    ray.sine = std::sin(radians);
    ray.offsetX = myLength * ray.cosine;
    ray.offsetY = myLength * ray.sine;
    const bool reaches = myContext && myContext->collisionManager &&
                         myContext->collisionManager->SightRayHitsPlayer(aStart, { ray.offsetX, ray.offsetY }, aPlayer.GetHurtBox(), anOccluderSet);
    return reaches && !aPlayer.IsHidden();
}

bool SightCone::TestGlomp(Player& aPlayer, const Vela::Matrix4x4<float>& aTransform, int32_t anOccluderSet)
{
    myCurrentColour = myNormalColour;
    const Vela::Vector3<float> eye = aTransform.GetTranslation();
    const Vela::Vector2<float> start{ eye.x, eye.y + GLOMP_EYE_HEIGHT };
    for (size_t index = 0; index < someRays.size(); ++index)
    {
        // Rays run upwards from half the cone below the facing angle: facing left (180°) with a
        // 30° cone and step 2, ray 0 is at 165° and ray 15 at 195°.
        const float angle = myFacingAngle - myConeAngle * 0.5f + static_cast<float>(index) * myStep;
        if (CastRay(index, start, angle, aPlayer, anOccluderSet))
        {
            myCurrentColour = myAlertColour;
            // The first hit ends the test, so the later rays keep the values from their last cast.
            return true;
        }
    }
    return false;
}

bool SightCone::TestEyecorn(Player& aPlayer, const Vela::Matrix4x4<float>& aTransform, int32_t anOccluderSet, float aDetection)
{
    myCurrentColour = myNormalColour;
    myDetection = aDetection;
    const Vela::Vector3<float> eye = aTransform.GetTranslation();
    bool seen = false;
    for (size_t index = 0; index < someRays.size(); ++index)
    {
        // EYECORN_DOWN turns the centre angle into CastRay's frame: a centre of 0 with a 20° cone
        // gives rays from -100° to -80°.
        const float angle = myCentreAngle - myConeAngle * 0.5f + static_cast<float>(index) * myStep - EYECORN_DOWN;
        // CastRay comes first in the ||, so every ray is still cast after one has seen the player.
        seen = CastRay(index, { eye.x, eye.y }, angle, aPlayer, anOccluderSet) || seen;
    }
    // A running countdown keeps the beam alert even in frames where no ray reaches the player.
    if (seen || myDetection >= 0.0001f)
    {
        myCurrentColour = myAlertColour;
    }
    return seen;
}

void SightCone::UpdateGlompFacing(const Vela::Matrix4x4<float>& aTransform, bool aFacesLeft)
{
    myFacingAngle = aFacesLeft ? 180.0f : 0.0f;
    myOrigin = aTransform.GetTranslation();
}

void SightCone::UpdateScannerTransform(const Vela::Matrix4x4<float>& aTransform, float aSweepAngle)
{
    myCentreAngle = aSweepAngle;
    myOrigin = aTransform.GetTranslation();
    Vela::RotationFromEulerDegrees(myPlane.GetTransform(), { PLANE_SET_UP_ROTATION.x, 0.0f, aSweepAngle - EYECORN_DOWN });
    FlattenPlane(myLength * PLANE_SCALE_PER_LENGTH);
}

void SightCone::FlattenPlane(float aScale)
{
    Vela::Matrix4x4<float>& transform = myPlane.GetTransform();
    // Rows and columns count from 1: rows 1 and 3 are scaled in every column and row 2 is zeroed,
    // which collapses the model along its second axis.
    for (int column = 1; column <= 4; ++column)
    {
        transform(1, column) *= aScale;
        transform(2, column) = 0.0f;
        transform(3, column) *= aScale;
    }
}

void SightCone::RenderScannerPlane()
{
    // Only InitForEyecorn loads the plane model; without one, nothing is drawn.
    if (!myPlane.GetModel())
    {
        return;
    }
    Vela::GraphicsEngine& graphics = *Vela::Engine::GetInstance()->myGraphicsEngine;
    Vela::GraphicsStateStack& states = *graphics.GetGraphicsStateStack();
    const float seen = myCurrentColour == myAlertColour ? 1.0f : 0.0f;
    states.Push();
    states.SetCustomShaderParameters({ myLength / PLANE_LENGTH_DIVISOR, seen, myDetection, 0.0f });
    graphics.GetModelDrawer()->Draw(myPlane, myPlaneShader);
    states.Pop();
}
