/*
 * Detects overlaps between axis-aligned boxes given by a center and half extents. Static colliders
 * are held as copies and dynamic ones as pointers. Update tests each dynamic against each static
 * and each pair of dynamics, and rebuilds the debug lines that DrawDebug later submits. TestPair
 * is shared by that pass and by the movement and trigger probes, so every probe also notifies the
 * observers of each box it overlaps. AddSightOccluders stores numbered sets of occluder pointers,
 * some of them addresses into myStatics, and SightRayHitsPlayer reads a set back by its index.
 */
#include "World/CollisionManager.h"

#include "mire/core/Engine.h"
#include "mire/graphics/GraphicsEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace
{
    // Below this size a delta component counts as zero, so SegmentHitsBox takes its parallel
    // branch instead of dividing by a value near zero.
    constexpr float PARALLEL_EPSILON = 1e-8f;
    constexpr float DEBUG_LINE_DEPTH = -1.0f;
    const Vela::Color DEBUG_LINE_COLOR = { 1.0f, 1.0f, 0.0f, 1.0f };

    // Clips [aMin, aMax] of the segment parameter to one axis' slab; false when it leaves no overlap.
    struct SlabRange
    {
        float tFirst;
        float tSecond;
    };

    // Returns where origin + t * delta crosses aMin and aMax, ordered so that tFirst <= tSecond;
    // aDelta must not be zero. Example: origin 0, delta -10, range [2, 4] gives -0.2 and -0.4,
    // which are swapped to -0.4 and -0.2.
    SlabRange SlabEntryExit(float anOrigin, float aDelta, float aMin, float aMax)
    {
        float first = (aMin - anOrigin) / aDelta;
        float second = (aMax - anOrigin) / aDelta;
        if (first > second)
            std::swap(first, second);
        return { first, second };
    }

    void PrintPoint(const char* aLabel, float anX, float aY)
    {
        printf("%s{ X: %g Y: %g }\n", aLabel, anX, aY);
    }
}

CollisionManager::CollisionManager(float aSightOccluderRadius, GameContext*)
    : mySightOccluderRadius(aSightOccluderRadius)
{
}

// Overlap on each axis is the sum of the half extents minus the distance between centers, so boxes
// that only touch (overlap 0) do not collide. Example: first at (0, 0) and second at (15, 2), both
// with half extents 10: overlapX = 5 and overlapY = 18, so the normal is (-1, 0) with depth 5,
// pushing the first box away from the second.
bool CollisionManager::TestPair(Collider& aFirst, Collider& aSecond, bool aForce)
{
    if (!aFirst.active || !aSecond.active)
        return false;
    const float dx = aFirst.x - aSecond.x;
    const float dy = aFirst.y - aSecond.y;
    const float overlapX = (aFirst.halfWidth + aSecond.halfWidth) - std::fabs(dx);
    const float overlapY = (aFirst.halfHeight + aSecond.halfHeight) - std::fabs(dy);
    if (overlapX <= 0.0f || overlapY <= 0.0f)
        return false;

    Vela::Vector2<float> normal;
    float depth = 0.0f;
    // The axis of smaller overlap is the separation axis, and a tie goes to X. The normal points
    // from the second box toward the first, and a zero distance gives -1.
    if (overlapY < overlapX)
    {
        normal = { 0.0f, dy > 0.0f ? 1.0f : -1.0f };
        depth = std::fabs(overlapY);
    }
    else
    {
        normal = { dx > 0.0f ? 1.0f : -1.0f, 0.0f };
        depth = std::fabs(overlapX);
    }
    // Both sides are notified before the trigger check, so triggers hear of overlaps even though
    // they never block.
    aFirst.NotifyObservers(normal, depth, &aSecond);
    aSecond.NotifyObservers(-normal, depth, &aFirst);
    return aForce || (!aFirst.isTrigger && !aSecond.isTrigger);
}

// Statics are never tested against each other. The index loop visits each unordered pair of
// dynamics once (j > i). The blocking results are ignored here, so this pass only notifies
// observers.
void CollisionManager::Update()
{
    for (Collider* dynamic : myDynamics)
    {
        for (Collider& staticCollider : myStatics)
        {
            if (dynamic->active && staticCollider.active)
                TestPair(*dynamic, staticCollider, false);
        }
    }
    for (size_t i = 0; i < myDynamics.size(); ++i)
    {
        for (size_t j = i + 1; j < myDynamics.size(); ++j)
        {
            if (myDynamics[i]->active && myDynamics[j]->active)
                TestPair(*myDynamics[i], *myDynamics[j], false);
        }
    }

    // The lines are cleared even when drawing is off, so switching debug drawing off leaves no
    // stale boxes after the next Update.
    myDebugLines.clear();
    if (!myDebugDraw)
        return;
    for (const Collider& staticCollider : myStatics)
    {
        if (staticCollider.active)
            AddDebugBox(staticCollider);
    }
    for (const Collider* dynamic : myDynamics)
    {
        if (dynamic->active)
            AddDebugBox(*dynamic);
    }
}

// Adds the four edges of the full box, using the same extents as TestPair, at a fixed depth.
void CollisionManager::AddDebugBox(const Collider& aCollider)
{
    const float left = aCollider.x - aCollider.halfWidth;
    const float right = aCollider.x + aCollider.halfWidth;
    const float bottom = aCollider.y - aCollider.halfHeight;
    const float top = aCollider.y + aCollider.halfHeight;
    const float z = DEBUG_LINE_DEPTH;
    myDebugLines.push_back({ DEBUG_LINE_COLOR, { right, top, z }, { left, top, z } });
    myDebugLines.push_back({ DEBUG_LINE_COLOR, { right, top, z }, { right, bottom, z } });
    myDebugLines.push_back({ DEBUG_LINE_COLOR, { left, top, z }, { left, bottom, z } });
    myDebugLines.push_back({ DEBUG_LINE_COLOR, { left, bottom, z }, { right, bottom, z } });
}

// Draws what the last Update collected, and does nothing while the engine, its graphics engine or
// its line drawer is missing.
void CollisionManager::DrawDebug() const
{
    if (myDebugLines.empty())
        return;
    Vela::Engine* engine = Vela::Engine::GetInstance();
    if (!engine || !engine->myGraphicsEngine || !engine->myGraphicsEngine->GetLineDrawer())
        return;
    Vela::LineDrawer* lineDrawer = engine->myGraphicsEngine->GetLineDrawer();
    for (const Vela::LinePrimitive& line : myDebugLines)
        lineDrawer->Draw(line);
}

// Because each test goes through TestPair, observers of every collider the probe overlaps are
// notified, triggers included. Triggers never count as blocking. Example: a probe overlapping two
// statics whose tops are 100 and 140 writes 140 and returns true. With nothing blocking, the value
// written stays negative infinity.
bool CollisionManager::IsOverlappingAny(Collider& aProbe, float* aHighestTopOut)
{
    bool hit = false;
    const auto blocks = [&](Collider& anOther) {
        if (!TestPair(aProbe, anOther, false))
            return false;
        hit = true;
        if (aHighestTopOut)
        {
            const float top = anOther.y + anOther.halfHeight;
            *aHighestTopOut = std::max(*aHighestTopOut, top);
        }
        // Without the top asked for, the first hit answers.
        return !aHighestTopOut;
    };
    if (aHighestTopOut)
    {
        *aHighestTopOut = -std::numeric_limits<float>::infinity();
    }
    for (Collider& staticCollider : myStatics)
    {
        if (staticCollider.type != ColliderType::Grass && blocks(staticCollider))
            return true;
    }
    for (Collider* dynamic : myDynamics)
    {
        // Skipping dynamics of the probe's own type also skips the probe itself when it is in the
        // dynamic list.
        if (dynamic->type != aProbe.type && blocks(*dynamic))
            return true;
    }
    return hit;
}

// aForce is set, so a trigger of the asked type counts as a hit. The first match returns, and only
// colliders tested up to then are notified.
bool CollisionManager::IsOverlappingType(Collider& aProbe, ColliderType aType)
{
    for (Collider& staticCollider : myStatics)
    {
        if (staticCollider.type == aType && TestPair(aProbe, staticCollider, true))
            return true;
    }
    for (Collider* dynamic : myDynamics)
    {
        if (dynamic->type == aType && TestPair(aProbe, *dynamic, true))
            return true;
    }
    return false;
}

// Example: a box at (0, 0) with halfWidth 20 spans [-10, 10] here. Origin (-30, 0) with delta (60,
// 0) enters at t = 1/3 and leaves at t = 2/3, so the segment hits as long as y = 0 lies in the
// halved Y range.
bool CollisionManager::SegmentHitsBox(Vela::Vector2<float> anOrigin, Vela::Vector2<float> aDelta, const Collider& aBox) const
{
    // The sight test uses half of the extent that the overlap test uses.
    const float minX = aBox.x - 0.5f * aBox.halfWidth;
    const float maxX = aBox.x + 0.5f * aBox.halfWidth;
    const float minY = aBox.y - 0.5f * aBox.halfHeight;
    const float maxY = aBox.y + 0.5f * aBox.halfHeight;

    float tMin = 0.0f;
    float tMax = 1.0f;
    // With no X motion, X only decides in or out, and tMin and tMax stay at [0, 1].
    if (std::fabs(aDelta.x) < PARALLEL_EPSILON)
    {
        if (anOrigin.x < minX || anOrigin.x > maxX)
            return false;
    }
    else
    {
        const SlabRange range = SlabEntryExit(anOrigin.x, aDelta.x, minX, maxX);
        tMin = std::max(range.tFirst, 0.0f);
        tMax = std::min(range.tSecond, 1.0f);
        if (tMin > tMax)
            return false;
    }

    if (std::fabs(aDelta.y) < PARALLEL_EPSILON)
        return anOrigin.y >= minY && anOrigin.y <= maxY;
    const SlabRange range = SlabEntryExit(anOrigin.y, aDelta.y, minY, maxY);
    // The Y interval must intersect the X interval, which is already clipped to the segment.
    return std::max(range.tFirst, tMin) <= std::min(range.tSecond, tMax);
}

// Once the ray reaches the player's box, an occluder blocks it only if the ray hits the occluder
// and the occluder's center lies on the same side of the player's center as the origin on both
// axes. Example: origin (100, 50), player (0, 0), occluder (50, 20) blocks, while an occluder at
// (-20, 10) does not. Each decision is printed to stdout.
bool CollisionManager::SightRayHitsPlayer(Vela::Vector2<float> anOrigin, Vela::Vector2<float> aDelta, const Collider& aPlayerBox,
                                          int32_t anOccluderSet) const
{
    if (!SegmentHitsBox(anOrigin, aDelta, aPlayerBox))
        return false;
    printf("player hit\n");
    PrintPoint("player pos: ", aPlayerBox.x, aPlayerBox.y);

    // A set index that was never handed out has no occluders.
    static const std::vector<Collider*> NO_OCCLUDERS;
    // A negative or out-of-range index reads the empty static list, so reaching the box alone
    // means detection.
    const bool validSet = anOccluderSet >= 0 && static_cast<size_t>(anOccluderSet) < mySightOccluderSets.size();
    const std::vector<Collider*>& occluders = validSet ? mySightOccluderSets[static_cast<size_t>(anOccluderSet)] : NO_OCCLUDERS;
    printf("%zu\n", occluders.size());

    for (const Collider* occluder : occluders)
    {
        if (!SegmentHitsBox(anOrigin, aDelta, *occluder))
            continue;
        bool horizontal = false;
        bool vertical = false;
        if (anOrigin.x >= aPlayerBox.x)
        {
            printf("enemy is right from player\n");
            if (occluder->x >= aPlayerBox.x)
            {
                printf("something is right from player\n");
                horizontal = true;
            }
        }
        else
        {
            printf("enemy is left from player\n");
            if (aPlayerBox.x >= occluder->x)
            {
                printf("something is left from player\n");
                horizontal = true;
            }
        }
        if (anOrigin.y >= aPlayerBox.y)
        {
            printf("enemy is above from player\n");
            if (occluder->y >= aPlayerBox.y)
            {
                printf("something is above from player\n");
                vertical = true;
            }
        }
        else
        {
            printf("enemy is bottom from player\n");
            if (aPlayerBox.y >= occluder->y)
            {
                printf("something is bottom from player\n");
                vertical = true;
            }
        }
        if (horizontal && vertical)
        {
            printf("behind of something\n");
            PrintPoint("pos", occluder->x, occluder->y);
            return false;
        }
    }
    printf("player is detected\n");
    return true;
}

// Takes Level statics whose center lies within the radius of the point (inclusive) and every
// sight-blocking dynamic, whatever its distance. Each call appends one set, so indices only grow
// until Clear. The stored addresses into myStatics hold only while that vector is neither
// reassigned nor grown.
int32_t CollisionManager::AddSightOccluders(Vela::Vector2<float> aPoint)
{
    std::vector<Collider*> occluders;
    for (Collider& staticCollider : myStatics)
    {
        const float dx = staticCollider.x - aPoint.x;
        const float dy = staticCollider.y - aPoint.y;
        if (staticCollider.type == ColliderType::Level && std::sqrt(dx * dx + dy * dy) <= mySightOccluderRadius)
            occluders.push_back(&staticCollider);
    }
    for (Collider* dynamic : myDynamics)
    {
        if (dynamic->blocksSight)
            occluders.push_back(dynamic);
    }
    mySightOccluderSets.push_back(std::move(occluders));
    return static_cast<int32_t>(mySightOccluderSets.size() - 1);
}

// After this call, every index handed out earlier is out of range and reads as having no
// occluders.
void CollisionManager::Clear()
{
    for (std::vector<Collider*>& occluders : mySightOccluderSets)
        occluders.clear();
    mySightOccluderSets.clear();
}

// The statics are moved in as owned copies, while the dynamics stay pointers to colliders their
// owners must keep alive. Sight-occluder sets are not touched, so Clear belongs before a rebuild
// that drops the statics they point into.
void CollisionManager::Rebuild(std::vector<Collider> someStatics, std::span<Collider* const> someDynamics)
{
    myStatics = std::move(someStatics);
    myDynamics.assign(someDynamics.begin(), someDynamics.end());
}
