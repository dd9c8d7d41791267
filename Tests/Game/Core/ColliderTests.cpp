// A collider's observers: each told once per contact, also one that joins while the others are told.
#include "Core/Collider.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Records each depth it is told and, on its first contact only, registers myJoiner on the
    // collider that called it, then clears it so the joiner is added just once.
    class Listener : public Observers::ColliderObserver
    {
    public:
        void OnCollision(Vela::Vector2<float>, float aDepth, Collider* aSelf, Collider*) override
        {
            someDepths.push_back(aDepth);
            if (myJoiner)
            {
                aSelf->AddObserver(myJoiner);
                myJoiner = nullptr;
            }
        }
        std::vector<float> someDepths;
        Listener* myJoiner = nullptr;
    };
}

TEST(ColliderObservers, EachIsToldOnceAndOneThatJoinsDuringTheContactHearsItToo)
{
    Collider collider;
    Collider other;
    Listener first;
    Listener joiner;
    Listener removed;
    first.myJoiner = &joiner;
    collider.AddObserver(&first);
    // The same listener is added twice, yet each contact must reach it once.
    collider.AddObserver(&first);
    collider.AddObserver(&removed);
    // A null observer must be skipped when notifying.
    collider.AddObserver(nullptr);
    collider.RemoveObserver(&removed);

    // The joiner is added while this call is notifying, and is still expected to hear depth 2.
    collider.NotifyObservers({ 1.0f, 0.0f }, 2.0f, &other);
    EXPECT_EQ(first.someDepths, std::vector<float>{ 2.0f });
    EXPECT_EQ(joiner.someDepths, std::vector<float>{ 2.0f }) << "registered while the first was told";
    EXPECT_TRUE(removed.someDepths.empty());

    // With myJoiner cleared, the second contact reaches both listeners once each.
    collider.NotifyObservers({ 1.0f, 0.0f }, 3.0f, &other);
    EXPECT_EQ(first.someDepths, (std::vector<float>{ 2.0f, 3.0f }));
    EXPECT_EQ(joiner.someDepths, (std::vector<float>{ 2.0f, 3.0f }));
}
