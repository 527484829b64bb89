/*
 * Enters the camera of the same game object with the flare manager when the behaviour is added,
 * and withdraws it when the behaviour is removed. The camera is not stored but looked up each
 * time, and without a camera or a manager both steps do nothing. The flare texture's property name
 * is shared state, filled in by a callback registered during static initialization.
 */
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
Type gFlareLayerType;
FastPropertyName gFlareTextureName;

// Null when there is no game object or it has no camera. The cast relies on the query having asked
// for the camera type.
const Camera* FindFlareLayerCamera(const FlareLayer& layer)
{
    const GameObject* gameObject = layer.GetGameObjectPtr();
    const Component* camera = gameObject ? gameObject->QueryComponentByType(Camera::GetClassType()) : nullptr;
    return static_cast<const Camera*>(camera);
}

// Until this callback has run, GetFlareTexturePropertyName returns a name that has not been
// initialized with its string.
void InitializeFlareConstants(void*)
{
    gFlareTextureName.Init("_FlareTexture");
}
} // namespace

FlareLayer::FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

QUARN_IMPLEMENT_CLASS(FlareLayer, Behaviour, 124)

void FlareLayer::AddToManager()
{
    const Camera* camera = FindFlareLayerCamera(*this);
    FlareManager* flares = GetFlareManager();
    if (camera && flares)
        flares->AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    const Camera* camera = FindFlareLayerCamera(*this);
    FlareManager* flares = GetFlareManager();
    if (camera && flares)
        flares->RemoveCamera(*camera);
}

const FastPropertyName& GetFlareTexturePropertyName()
{
    return gFlareTextureName;
}

MeshVertexFormat& GetFlareVertexFormat()
{
    return gVertexFormatPositionColorUV;
}

static StaticInitCleanupEntry gFlareLayerStaticInit(&InitializeFlareConstants, nullptr, 0);
