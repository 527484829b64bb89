#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gPreloadDataType;
}

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Assets(label)
{
}

const Type* PreloadData::GetClassType()
{
    return &gPreloadDataType;
}

const Type* PreloadData::GetType() const
{
    return &gPreloadDataType;
}

void PreloadData::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gPreloadDataType, NamedObject::GetClassType(), "PreloadData", "", kPersistentTypeID,
                                                     sizeof(PreloadData), false, true);
    desc.init.factory = &ProduceObjectOfClass<PreloadData>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}
