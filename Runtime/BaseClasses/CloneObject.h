#pragma once
// Live copies of objects, as scripts ask for them with the instantiate
// functions. A game object, or any component of one, is copied with the whole
// hierarchy below that game object; any other object is copied alone.
// References between the copied objects lead to the copies, references to
// anything else stay. The copies are awoken before the call returns.
#include <cstdint>

class Object;
class Transform;
class TempRemapTable;
struct Quaternionf;
struct Vector3f;

// The awake mode of freshly cloned objects.
constexpr int32_t kAwakeFromLoadCloned = 4;

// The copy, named "<name>(Clone)" and awoken; null when it was destroyed
// while awakening.
Object* CloneObject(Object& original);
// As CloneObject, with the copy's root transform placed at the world pose
// before anything awakes.
Object* InstantiateObject(Object& original, const Vector3f& position, const Quaternionf& rotation);

// The phases. The table collects {original, copy} pairs and ends sorted.
Object* CloneWithoutAwake(Object& original, TempRemapTable& table);
Object* CloneWithoutAwakeAt(Object& original, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table);
void ProduceClones(Object& original, TempRemapTable& table);
// Awakes every copy of the table; `object` becomes null when it did not
// survive, or the game object's current transform when it was a transform.
void AwakeClones(Object*& object, TempRemapTable& table);

// Produces, under the registry lock the caller holds, a new game object with
// new components for every transform of root's subtree, in a new transform
// block that copies root's values; the new root has no parent.
void ProduceHierarchyClones(Transform& root, TempRemapTable& table);
// A new, empty object of the original's exact class (registry lock held).
Object* ProduceObjectClone(Object& original);

// How many hierarchy copies took their per-slot array of original transforms
// from the heap instead of the stack (tests).
uint64_t GetCloneHeapScratchCount();
void ResetCloneStatisticsForTests();
