#pragma once
// The abstract base of named assets, game objects and components.
#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    ~EditorExtension() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
};
