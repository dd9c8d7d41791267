/*
 * Implements the menus' shared helpers. The fullscreen toggle flips the global flag and applies it
 * to the engine window when there is one; MenuRenderScope pushes a graphics state with the
 * orthographic camera and the UI depth-stencil state, and pops it on destruction only if it was
 * pushed.
 */
#include "Screens/MenuSupport.h"

#include "Camera/CameraController.h"
#include "Core/GameGlobals.h"
#include "Screens/UIElement.h"

#include "mire/core/Engine.h"
#include "mire/core/WindowsWindow.h"

#include "mire/drawers/SpriteDrawer.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsServices.h"
#include "mire/graphics/GraphicsStateStack.h"

namespace
{
    constexpr int32_t UI_DEPTH_STENCIL_STATE = 3;
}

bool ToggleFullscreen()
{
    GameGlobals::isFullscreen = !GameGlobals::isFullscreen;
    Vela::Engine* engine = Vela::Engine::GetInstance();
    // Without a window only the flag changes, and it is still returned.
    if (engine && engine->myWindow)
        engine->myWindow->SetFullscreen(GameGlobals::isFullscreen);
    return GameGlobals::isFullscreen;
}

bool IsWindowFullscreen()
{
    const Vela::Engine* engine = Vela::Engine::GetInstance();
    return engine && engine->myWindow && engine->myWindow->IsFullscreen();
}

bool IsShownButton(const UIButton* aButton)
{
    return aButton && !aButton->IsHidden() && aButton->myCallback;
}

MenuRenderScope::MenuRenderScope(CameraController* aCameraController)
{
    Vela::GraphicsEngine* graphicsEngine = Vela::GraphicsServices::GetGraphicsEngine();
    // Any missing piece leaves both pointers null, so the scope tests false and the destructor
    // pops nothing.
    if (!graphicsEngine || !graphicsEngine->GetSpriteDrawer() || !graphicsEngine->GetSpriteDrawer()->IsLoaded() || !graphicsEngine->GetGraphicsStateStack())
        return;
    mySpriteDrawer = graphicsEngine->GetSpriteDrawer();
    myStateStack = graphicsEngine->GetGraphicsStateStack();
    myStateStack->Push();
    // Without a camera controller the pushed state keeps its camera.
    if (aCameraController)
        myStateStack->SetCamera(aCameraController->GetOrthographicCamera());
    myStateStack->SetDepthStencilState(UI_DEPTH_STENCIL_STATE);
}

MenuRenderScope::~MenuRenderScope()
{
    if (myStateStack)
        myStateStack->Pop();
}
