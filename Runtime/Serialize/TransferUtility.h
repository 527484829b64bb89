#pragma once
// Work on live objects through their transfers: collecting what an object
// strongly references, writing an object into bytes and reading it back, and
// copying one object's serialized state onto another.
#include <cstdint>
#include <functional>
#include <set>
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

using InstanceIDSet = std::set<int32_t, std::less<int32_t>, LabelledAllocator<int32_t>>;

// Follows references whose effective flags hold kStrongReferenceFlag, adding
// each reached object to the set and walking it once, depth first. Every
// answer is the id it was given.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet& ids) : m_IDs(&ids) {}
    int32_t MapInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    InstanceIDSet* m_IDs;
};

// The object and everything reachable from it through strong references.
void CollectStrongReferences(Object& object, InstanceIDSet& ids);

// Replaces data with exactly the object's bytes as the binary writer makes
// them; logs "Error while writing serialized data." and answers false when
// the sink fails or the sizes disagree.
bool WriteObjectToBytes(Object& object, dynamic_array<uint8_t>& data, uint32_t options);
// Reads the object from all of data; logs "Error while reading serialized
// data." and answers false when the read ran past the bytes.
bool ReadObjectFromBytes(Object& object, const dynamic_array<uint8_t>& data, uint32_t options);
// Copies source's serialized state onto destination, then checks and awakes
// it. Objects of different classes (or of different layouts, for classes
// whose layout depends on the instance) are refused with "Source and
// Destination Types do not match" and destination is left untouched.
bool CopySerializedState(Object& source, Object& destination);
