#pragma once
// Operations on built type trees: layout equality and lookup by field path.
#include "Runtime/Serialize/TypeTree.h"

// Equal when every node pair matches in byte size, version, type name, field
// name and whether it aligns after itself, and both child lists end together.
// Other meta flags and the field indices are not compared.
bool IsSameTypeTree(const TypeTreeIterator& a, const TypeTreeIterator& b);

// The node below start at a "."-separated list of field names (each compared
// by exact length and content); the null iterator when absent.
TypeTreeIterator FindTypeTreeNodeByPath(const TypeTreeIterator& start, const char* path);
