/*
 * Keeps each collider's list of observers and tells every one of them about an overlap with
 * another collider.
 */
#include "Core/Collider.h"

#include <algorithm>

void Collider::AddObserver(Observers::ColliderObserver* anObserver)
{
    // Null pointers and repeated registrations are skipped.
    if (!anObserver || std::find(observers.begin(), observers.end(), anObserver) != observers.end())
        return;
    observers.push_back(anObserver);
}

void Collider::RemoveObserver(Observers::ColliderObserver* anObserver)
{
    // Removes every copy of the observer; nothing changes if it is absent.
    observers.erase(std::remove(observers.begin(), observers.end(), anObserver), observers.end());
}

void Collider::NotifyObservers(Vela::Vector2<float> aNormal, float aDepth, Collider* anOther)
{
    // By index: an observer may register another one while it is told.
    for (size_t index = 0; index < observers.size(); ++index)
        observers[index]->OnCollision(aNormal, aDepth, this, anOther);
}
