#pragma once
// Transfer kind 6 (TypeTreeBuildTransfer): the nodes every script field adds
// to its container's type tree, and the references block that follows a
// script object's fields when any field is held by reference.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

class ManagedReferencesRegistry;
class TypeTreeBuildTransfer;

void BuildTypeTreeBuildTraits(TransferKindRoutines& routines);

// After a script object's fields, when the registry holds an entry: the
// "references" node with its one template record; then the tree of every
// class referenced (entries added meanwhile included), each built apart and
// handed to the type-tree cache under the class and the transfer's options.
void DescribeManagedReferences(TypeTreeBuildTransfer& transfer, ManagedReferencesRegistry& registry);
