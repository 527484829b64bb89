#pragma once
// Whether an object may be destroyed now, and destroying it: a component is
// deactivated, detached from its game object and freed; a game object is
// deactivated, marked, cut out of its hierarchy and scene, and handed with all
// its descendants and their components to the batch deleter.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class GameObject;
class Component;
class Object;
struct Type;

// Bit of the message-restriction flags set while physics contact, animation
// event and validation callbacks run: immediate destruction is refused then.
constexpr uint32_t kRestrictImmediateDestruction = 1u << 0;
// Hide flag that forbids destroying the object at this time.
constexpr uint32_t kHideFlagNotDestroyable = 64;

// Logs the reason of a refusal. A null object passes.
bool CanDestroyObject(Object* object, bool skipRequirementCheck);
// Sets text to the reason of a refusal, or to "" when the removal is allowed.
// A requirement that ignoredBase satisfies does not make a dependent.
bool CanRemoveComponent(const Component& component, const Type* ignoredBase, core::string& text);
// No checks; the flags go to the game object's activity test. Null does nothing.
void DestroyObjectUnchecked(Object* object, int32_t flags);
void DestroyObjectChecked(Object* object, bool skipRequirementCheck);
// False (with an error naming the object) when its hide flags contain 64.
bool IsDestructionAllowedNow(Object* object);

// Called for each game object whose destruction begins, before it is marked.
using GameObjectDestroyHook = void (*)(GameObject& gameObject);
void SetGameObjectDestroyHook(GameObjectDestroyHook hook);
void ResetGameObjectDestroyHookForTests();
