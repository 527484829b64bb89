#pragma once
// Runs a class's Transfer without data and records one type-tree node per
// field: name, type name, byte size, meta flags, version, running index and,
// for fields inside the object (or the script object's managed instance),
// the byte offset.
#include <cstdint>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

class ManagedReferencesRegistry;
struct StreamingInfo;

class TypeTreeBuildTransfer
{
public:
    // The object's fields get offsets relative to objectStart when they lie
    // in [objectStart, objectStart + objectSize).
    TypeTreeBuildTransfer(TypeTree& tree, uint32_t options, void* objectStart = nullptr, int32_t objectSize = 0);
    // The managed instance of a script object: offsets there carry bit 31.
    void SetManagedRegion(void* start, int32_t size);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    uint32_t GetOptions() const { return m_Options; }
    // The registry of objects held by reference in the script object whose
    // fields run over this transfer; set for the length of that run.
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_ManagedReferencesRegistry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_ManagedReferencesRegistry = registry; }
    bool UsesFileLocalIdentifiers() const { return (m_Options & kUseFileLocalIdentifiers) != 0; }
    static constexpr bool SwapsEndianness() { return false; }
    static constexpr bool HasFailed() { return false; }

    void SetVersion(int32_t version);
    static constexpr bool IsCurrentVersion() { return true; }
    static constexpr bool IsDataVersion(int32_t) { return false; }
    static constexpr bool IsVersionAtMost(int32_t) { return false; }
    // ORs flags into the field being built (its later children inherit them).
    void AddMetaFlag(uint32_t flags);
    // ORs node flags (TypeTreeNodeFlags) into the field being built.
    void AddNodeFlags(uint8_t flags);
    // The byte size of the field being built (a leaf's own).
    void SetByteSize(int32_t size) { SetCurrentByteSize(size); }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template <class T>
    void TransferBasicData(T&)
    {
        SetCurrentByteSize(sizeof(T));
    }
    // The "Array" node with "size" and one sample element named "data".
    template <class Container>
    void TransferSTLStyleArray(Container&, uint32_t metaFlags = 0)
    {
        using Element = typename SerializeTraits<Container>::value_type;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", &size, metaFlags);
        Element sample;
        Transfer(sample, "data");
        EndArrayTransfer();
    }

    void TransferTypelessDataSize(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    void TransferStreamingInfo(StreamingInfo& info, const char* name);

    void Align();

    // The root field "Base" of an object, typed by its class name.
    template <class T>
    void TransferRoot(T& object, const char* className)
    {
        BeginTransfer("Base", className, &object, 0);
        object.Transfer(*this);
        EndTransfer();
    }

    void BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t* size, uint32_t metaFlags);
    void EndArrayTransfer();

private:
    TypeTreeNode& CurrentNode();
    bool IsRecording() const { return !m_Current.IsNull() && m_FoldedDepth == 0; }
    void SetCurrentByteSize(int32_t size);

    uint32_t m_Options;
    ManagedReferencesRegistry* m_ManagedReferencesRegistry = nullptr;
    TypeTree* m_TypeTree;
    TypeTreeIterator m_Current;
    const uint8_t* m_ObjectStart;
    int32_t m_ObjectSize;
    const uint8_t* m_ManagedStart;
    int32_t m_ManagedSize;
    int32_t m_FieldIndex;
    // Fields opened below the deepest level a node can record.
    int32_t m_FoldedDepth;
};
