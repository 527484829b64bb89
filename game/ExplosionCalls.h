#pragma once
// The engine calls of the effects: layers, the game clock, coroutines and
// waits, timed destruction, component lists and the engine's random numbers,
// each through its managed extern.
#include <cstdint>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
// The effects find single components with the selection calls' lookups.
#include "game/SelectionCalls.h"

namespace Game
{
int32_t LayerNamed(const char* name);
float GameTime();
// Starts the routine as a coroutine of the behaviour.
void StartRoutine(QuarnEngine::KavexBehaviour* behaviour, System::Collections::IEnumerator* routine);
// The yield of a routine that waits this many seconds of game time.
QuarnEngine::WaitForSeconds* WaitSeconds(float seconds);
// Destroyed at the end of the frame, or after `delay` seconds.
void DestroyObject(QuarnEngine::Object* object, float delay = 0.0f);
QuarnEngine::Object* Clone(QuarnEngine::Object* original);

// The components of that class on the object and its children (active ones), in hierarchy order; never null.
KavexArrayOf<KavexObject*>* ComponentsInChildrenOfClass(QuarnEngine::Component* owner, KavexClass* klass);
template <class T>
KavexArrayOf<T*>* ComponentsInChildren(QuarnEngine::Component* owner)
{
    return reinterpret_cast<KavexArrayOf<T*>*>(ComponentsInChildrenOfClass(owner, gKavexClassSlot<T>));
}

float RandomRange(float min, float max);
int32_t RandomRangeInt(int32_t min, int32_t max);
QuarnEngine::Vector3 RandomInsideUnitSphere();
} // namespace Game
