/*
 * Fills the caller's GUID with a value from CreateGUID.
 */
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/RandomBytes.h"

void GenerateGUID(GUID& guid)
{
    guid = CreateGUID();
}
