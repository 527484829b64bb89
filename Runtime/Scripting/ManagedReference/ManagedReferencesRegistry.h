#pragma once
// The objects that one run over a script object's fields meets in fields
// serialized by reference, each under the id it is stored as. Every run of a
// script object's command lists owns one, and the transfer points at it for
// the length of the run. It hands out no ids yet, so it stays empty and no
// run has objects held by reference to write or read after its fields.
#include <cstdint>

class ManagedReferencesRegistry
{
public:
    ManagedReferencesRegistry() = default;
    ManagedReferencesRegistry(const ManagedReferencesRegistry&) = delete;
    ManagedReferencesRegistry& operator=(const ManagedReferencesRegistry&) = delete;

    // Whether any object was given an id.
    bool IsEmpty() const { return m_Count == 0; }

private:
    int32_t m_Count = 0;
};
