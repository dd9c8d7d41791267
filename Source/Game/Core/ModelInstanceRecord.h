#pragma once
// The common head of every level record that carries a model.
#include "mire/graphics/ModelShader.h"
#include "mire/model/AnimatedModelInstance.h"
#include "mire/model/ModelInstance.h"

struct ModelInstanceRecord
{
    Vela::ModelInstance model;
    Vela::AnimatedModelInstance animatedModel;
    Vela::ModelShader shader;
    bool hasOwnShader = false; // draw with `shader` instead of the default model shader
    bool hasCollider = false;
    bool transparent = false; // the model property's "TransparentFlag"
};
