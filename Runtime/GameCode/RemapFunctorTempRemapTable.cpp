/*
 * Answers an id from the clone's table and falls back to the id itself.
 */
#include "Runtime/GameCode/RemapFunctorTempRemapTable.h"
#include "Runtime/GameCode/TempRemapTable.h"

int32_t RemapFunctorTempRemapTable::MapInstanceID(int32_t instanceID, uint32_t)
{
    int32_t copy = instanceID;
    return m_Table->Find(instanceID, copy) ? copy : instanceID;
}
