#pragma once
// The base of every component that draws (class 25). Kept to its class
// record here; the drawing state is added by the renderer module.
#include "Runtime/BaseClasses/Component.h"

class Renderer : public Component
{
public:
    Renderer(MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
};
