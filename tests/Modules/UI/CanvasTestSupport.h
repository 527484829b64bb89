#pragma once
// Canvases on game objects with rect transforms, built the way a scene holds them.
#include "Modules/UI/Canvas.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CanvasTestSupport
{
// A game object with a rect transform below the parent (none: a scene root), not yet active.
inline GameObject* NewUIObject(Transform* parent)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    RectTransform* rect = NewRegisteredObject<RectTransform>();
    gameObject->AddComponentInternal(rect);
    if (parent)
        rect->SetParent(parent, Transform::kLocalPositionStays);
    return gameObject;
}

// A live canvas of the render mode on a new object below the parent.
inline UI::Canvas* NewLiveCanvas(Transform* parent, int32_t renderMode)
{
    GameObject* gameObject = NewUIObject(parent);
    UI::Canvas* canvas = NewRegisteredObject<UI::Canvas>();
    canvas->SetRenderMode(renderMode);
    gameObject->AddComponentInternal(canvas);
    gameObject->Activate();
    return canvas;
}

inline Transform* TransformOf(UI::Canvas* canvas)
{
    return canvas->GetGameObject().GetTransformPtr();
}
} // namespace CanvasTestSupport
