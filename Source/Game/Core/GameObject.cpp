/*
 * Gives game objects an empty default collision reaction and a draw of their static model that
 * checks its prerequisites first.
 */
#include "Core/GameObject.h"

#include "mire/drawers/ModelDrawer.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsServices.h"

// Objects that react to overlaps override this.
void GameObject::OnCollision(Vela::Vector2<float>, float, Collider*, Collider*) {}

void GameObject::RenderModel()
{
    Vela::GraphicsEngine* graphics = Vela::GraphicsServices::GetGraphicsEngine();
    // Drawing is skipped when the graphics engine, its model drawer or the model is missing.
    if (graphics && graphics->GetModelDrawer() && myModelInstance.GetModel())
    {
        graphics->GetModelDrawer()->Draw(myModelInstance);
    }
}
