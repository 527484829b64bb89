#pragma once
// The process-wide cache of built type trees: one per (option word, class,
// script class), handed out by sharing the tree's body. Lookups take no
// lock; stores take the cache's mutex.
#include <cstddef>
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Object;
class TypeTree;
struct TypeTreeData;

namespace TypeTreeCache
{
// One stored tree: marker 0 for a stored entry, 1 for "not found".
struct CachedTypeTreeData
{
    uint8_t marker;
    int32_t options;
    TypeTreeData* data;
};

// The tree table's keys are hashes already.
struct HashGenerator
{
    size_t operator()(uint64_t key) const { return static_cast<size_t>(key); }
};

// Stores a tree built elsewhere for a managed class under (class hash,
// options). False for a null class or a key already present (the first tree
// stays).
bool RegisterManagedClassTree(ScriptingClassPtr klass, int32_t options, TypeTree& tree);
// The tree stored for the class under these options, shared into out; false
// (out untouched) when none is stored.
bool FindManagedClassTree(ScriptingClassPtr klass, int32_t options, TypeTree& out);
// The hash of the class's assembly image name, namespace and name, cached.
uint64_t GetClassHash(ScriptingClassPtr klass);

// Drops the cache's reference on every stored tree (at the end of the frame,
// so that a reader that has just found one can still take its own), then
// empties both tables.
void Clear();
uint64_t GetTreeCount();

// Start-up and shut-down (static initialiser, order -999).
void Initialize();
void Cleanup();
}

// Fills out with the type tree of the object's class built with these
// options, from the cache when possible. False for a null object (out becomes
// an empty tree, nothing is stored) and when the object's managed host
// forbids caching (the tree is built all the same).
bool GenerateTypeTree(Object* object, uint32_t options, TypeTree& out);
