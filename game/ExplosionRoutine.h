#pragma once
// The registration shared by the effects' coroutine objects: iterator state
// machines with a state, a current value and an owner, nested in their
// effect's class, whose Reset raises "not supported".
#include "managed/corlib/CorlibCollections.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
template <class Routine, class Owner>
void DescribeEffectRoutine(KavexClassBuilder<Routine>& kx)
{
    constexpr uint32_t kRoutineSlot = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassSealed);
    kx.template NestedIn<Owner>();
    kx.template Implements<System::Collections::IEnumerator>();
    kx.Field("state", &Routine::m_State, kKavexFieldPrivate);
    kx.Field("current", &Routine::m_Current, kKavexFieldPrivate);
    kx.Field("owner", &Routine::m_Owner, kKavexFieldPrivate);
    kx.template Method<&Routine::MoveNext>("MoveNext", kRoutineSlot);
    kx.template Method<&Routine::get_Current>("get_Current", kRoutineSlot);
    kx.template Method<&Routine::Reset>("Reset", kRoutineSlot);
}
} // namespace Game
