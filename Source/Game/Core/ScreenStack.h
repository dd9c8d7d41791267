#pragma once
// The screen stack as the level's objects reach it: what is on top, where the game goes next, and the
// full-screen fade, which the stack finds itself. The StateStack is the one implementation.
#include "Core/StateId.h"

#include "mire/math/Vector.h"
#include "mire/stringRegistry/StringId.h"

class ScreenStack
{
public:
    virtual void Push(StateId anId) = 0;
    // Nothing on an empty stack.
    virtual void Pop() = 0;
    // Every stacked screen leaves, bottom to top.
    virtual void Clear() = 0;
    // Leaves every screen for the play screen and makes the level current.
    virtual void StartLevel(Vela::StringId aLevelKey) = 0;
    // -1 on an empty stack.
    virtual int TopId() const = 0;
    bool IsOnTop(StateId anId) const { return TopId() == static_cast<int>(anId); }

    // The fade, whether or not it is stacked; whoever wants it shown pushes it (StateId::Transition)
    // and pops it once finished.
    // Starts a cover, from clear towards opaque aColor.
    virtual void Cover(const Vela::Vector3<float>& aColor, float aSpeed) = 0;
    // Starts a reveal from opaque; the colour stays as it is.
    virtual void Reveal(float aSpeed) = 0;
    virtual void SetFadeColor(const Vela::Vector3<float>& aColor) = 0;
    // Turns the fade to covering from where its alpha stands, without restarting it.
    virtual void KeepCovering(float aSpeed) = 0;
    virtual bool IsFadeFinished() const = 0;
    virtual bool IsFadeRevealing() const = 0;
    virtual bool IsFadeCovering() const = 0;
    virtual float GetFadeSpeed() const = 0;

protected:
    ScreenStack() = default;
    ~ScreenStack() = default;
    ScreenStack(const ScreenStack&) = default;
    ScreenStack& operator=(const ScreenStack&) = default;
};
