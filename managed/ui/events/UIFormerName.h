#pragma once
// The init of a FormerlySerializedAs attribute naming what a UI field was
// stored under before, so data stored under that name is still read.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine::UI
{
template <const char* Name>
void UIFormerName(KavexObject* attribute)
{
    KavexGCWriteBarrier(&static_cast<FormerlySerializedAsAttribute*>(attribute)->m_oldName, KavexStringNew(Name));
}
} // namespace QuarnEngine::UI
