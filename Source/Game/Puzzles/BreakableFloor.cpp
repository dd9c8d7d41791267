/*
 * Builds a live floor from a floor record by giving it a private copy of the record's collider. On
 * the first hit that qualifies, it swaps the shown model to the record's broken one and turns its
 * collider off. Call Register only once the floor sits where it stays, because the collider then
 * holds a pointer to it.
 */
#include "Puzzles/BreakableFloor.h"

#include "Sound/SoundManager.h"

#include <cstdio>

BreakableFloor::BreakableFloor(FloorRecord* aRecord)
    : myRecord(aRecord),
      myBrokenModel(aRecord ? &aRecord->brokenModel : nullptr),
      myShownModel(aRecord ? &aRecord->model : nullptr)
{
    if (aRecord && aRecord->collider)
    {
        myCollider = std::make_unique<Collider>(*aRecord->collider);
        // The copy also carries the authored collider's observers. Clearing them keeps hits on
        // this floor from reaching anything registered on the record's collider.
        myCollider->observers.clear();
    }
}

void BreakableFloor::Register()
{
    if (myCollider)
    {
        myCollider->AddObserver(this);
    }
}

bool BreakableFloor::IsBroken() const
{
    return myShownModel && myShownModel == myBrokenModel;
}

void BreakableFloor::OnCollision(Vela::Vector2<float>, float, Collider* aSelf, Collider* anOther)
{
    if (!aSelf || !anOther)
    {
        return;
    }
    // A heavy box breaks any floor. The player breaks only a scripted-event floor.
    const bool heavyBox = anOther->type == ColliderType::HeavyBox;
    const bool playerOnScriptedFloor = aSelf->type == ColliderType::ScriptedEventFloor && anOther->type == ColliderType::Player;
    if (!heavyBox && !playerOnScriptedFloor)
    {
        return;
    }
    std::printf("Collided");
    std::fflush(stdout);
    myShownModel = myBrokenModel;
    SoundManager::GetInstance().PlayOneShot("Bridge_Crash");
    // It no longer carries anything and is not tested again.
    aSelf->active = false;
}
