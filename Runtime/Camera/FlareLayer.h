#pragma once
// The component that makes its game object's camera show lens flares: while
// it is enabled the camera has an entry with the flare manager, which keeps a
// brightness per flare for it and draws the flares after the camera's image.
#include "Runtime/BaseClasses/Behaviour.h"

struct FastPropertyName;
class MeshVertexFormat;

class FlareLayer : public Behaviour
{
public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode);
    ~FlareLayer() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

// The shader property the flare asset's texture binds to ("_FlareTexture").
const FastPropertyName& GetFlareTexturePropertyName();
// The layout of flare sprites: position, colour and first texture coordinate (mask 25).
MeshVertexFormat& GetFlareVertexFormat();
