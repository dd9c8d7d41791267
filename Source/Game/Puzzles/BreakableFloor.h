#pragma once
// One live floor, made by the game's level build from a floor record: it watches its own copy of the
// record's collider, so a heavy box breaking it (or the player a scripted-event floor) leaves the
// record whole for the next build. Never copied or moved: its collider points at it, so floors are
// built in place where they stay.
#include "Core/Collider.h"
#include "Core/ModelInstanceRecord.h"

#include "mire/model/ModelInstance.h"

#include <memory>

// A breakable or scripted-event floor. `model` holds the intact floor. The collider is the authored
// one (null when the object had no collider property); each build gives the live floor its own copy.
// Move-only.
struct FloorRecord : ModelInstanceRecord
{
    std::unique_ptr<Collider> collider;
    Vela::ModelInstance brokenModel;
};


class BreakableFloor : public Observers::ColliderObserver
{
public:
    explicit BreakableFloor(FloorRecord* aRecord);
    BreakableFloor(const BreakableFloor&) = delete;
    BreakableFloor& operator=(const BreakableFloor&) = delete;

    void OnCollision(Vela::Vector2<float> aNormal, float aDepth, Collider* aSelf, Collider* anOther) override;

    // Registers this floor on its collider (once); nothing for a record without one.
    void Register();

    // The live collider; null for a record without one.
    Collider* GetCollider() const { return myCollider.get(); }
    // The intact model until the floor breaks, then the broken one.
    Vela::ModelInstance* GetShownModel() const { return myShownModel; }
    bool IsBroken() const;

private:
    FloorRecord* myRecord = nullptr;
    Vela::ModelInstance* myBrokenModel = nullptr;
    std::unique_ptr<Collider> myCollider;
    Vela::ModelInstance* myShownModel = nullptr;
};
