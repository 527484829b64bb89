#pragma once
// Which component classes a class requires on the same game object, which it
// conflicts with, and whether a game object may hold more than one of it.
// The fixed lists (the core's and those the modules register) name classes
// by name; they are resolved and expanded over whole class subtrees on the
// first query, so a pair on a base class holds for every class below it.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

// {class, required class}; a pair naming an unregistered class is skipped.
struct ComponentRequirementPair
{
    const char* className;
    const char* requiredClassName;
};

using ComponentTypeSet = dynamic_array<const Type*>;

// Sorted by class identity, without duplicates; empty when none.
const ComponentTypeSet& GetRequiredComponents(const Type* type);
const ComponentTypeSet& GetConflictingComponents(const Type* type);
// The class itself must be listed, not merely a base class.
bool CanAddMultipleComponents(const Type* type);

// Frees the tables; the next query builds them again.
void CleanupComponentRequirements();
