#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/BaseClasses/Object.h"

void BatchDeleteObjects(Object* const* objects, uint64_t count)
{
    LockObjectCreation();
    for (uint64_t i = 0; i < count; ++i)
    {
        if (objects[i])
            objects[i]->UnregisterInstanceID();
    }
    UnlockObjectCreation();
    for (uint64_t i = 0; i < count; ++i)
        DeleteObjectMemory(objects[i]);
}
