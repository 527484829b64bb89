#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gEditorExtensionType;
}

const Type* EditorExtension::GetClassType()
{
    return &gEditorExtensionType;
}

const Type* EditorExtension::GetType() const
{
    return &gEditorExtensionType;
}

void EditorExtension::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gEditorExtensionType, Object::GetClassType(), "EditorExtension", "", 18,
                                                     sizeof(EditorExtension), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}
