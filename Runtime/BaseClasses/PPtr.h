#pragma once
// A reference to an engine object by instance id, resolved when used; a
// reference to an unloaded or destroyed object stays valid data.
#include <cstdint>
#include "Runtime/Serialize/PersistentManager.h"

class Object;

// Id 0 gives null; a live object in the map; otherwise a load of the id
// (positive ids only). Main thread.
Object* ResolvePPtrInstanceID(int32_t instanceID);
// The persistent manager's conversions for the current file; id 0 gives {0, 0}.
LocalIdentifierInFile InstanceIDToLocalIdentifier(int32_t instanceID);
int32_t LocalIdentifierToInstanceID(const LocalIdentifierInFile& identifier);

template <class T>
class PPtr
{
public:
    // A file ID and a path ID: stored counts the bytes left cannot hold are refused.
    static constexpr uint64_t kMinimumSerializedSize = 12;

    PPtr() = default;
    PPtr(const T* object);
    static PPtr FromInstanceID(int32_t instanceID)
    {
        PPtr ptr;
        ptr.m_InstanceID = instanceID;
        return ptr;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The target when it exists and its class derives from T, else null.
    T* Resolve() const;
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

    // Defined in Runtime/Serialize/PPtrTransfer.h.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int32_t m_InstanceID = 0;
};
