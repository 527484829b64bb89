#pragma once
// Transfer kind 6 (TypeTreeBuildTransfer): the nodes every script field adds
// to its container's type tree, and the references block that follows a
// script object's fields when any field is held by reference.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

class ManagedReferencesRegistry;
class TypeTree;
class TypeTreeBuildTransfer;

void BuildTypeTreeBuildTraits(TransferKindRoutines& routines);

// After a script object's fields, when the registry holds an entry: the
// "references" node with its one template record; then the tree of every
// class referenced (entries added meanwhile included), each built apart and
// handed to the type-tree cache under the class and the transfer's options.
void DescribeManagedReferences(TypeTreeBuildTransfer& transfer, ManagedReferencesRegistry& registry);

// The tree of a class held by reference, as a references block's record
// stores its data ("Base" and the class's fields): the cache's, else built
// from a fresh object of the class and handed to the cache. False for a null
// class or one whose object cannot be created.
bool GetManagedReferenceClassTree(ScriptingClassPtr klass, uint32_t options, TypeTree& out);
