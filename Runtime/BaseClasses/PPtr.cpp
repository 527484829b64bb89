/*
 * Turns instance ids into objects, trying the live ones before a load, and hands id conversions to
 * the persistent manager.
 */
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Object.h"

Object* ResolvePPtrInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return LoadObjectByInstanceID(instanceID);
}

LocalIdentifierInFile InstanceIDToLocalIdentifier(int32_t instanceID)
{
    if (instanceID == 0)
        return {};
    return GetPersistentManager().InstanceIDToLocalIdentifier(instanceID);
}

int32_t LocalIdentifierToInstanceID(const LocalIdentifierInFile& identifier)
{
    // Only {0, 0} is null; file 0 with a non-zero pathID is still converted.
    if (identifier.fileID == 0 && identifier.pathID == 0)
        return 0;
    return GetPersistentManager().LocalIdentifierToInstanceID(-1, identifier);
}
