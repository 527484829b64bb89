#pragma once
// The reference-remapping kind: walks every field that may hold an object
// reference, skips plain data, and hands each reference, with the effective
// meta flags of its field, to a GenerateIDFunctor. With write-back the
// functor's answer replaces the reference.
//
// Effective flags: a field's own flags ORed with those of every field that
// contains it, kept on a stack (one 0 at the bottom).
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ManagedReferencesRegistry;
struct StreamingInfo;

class GenerateIDFunctor
{
public:
    // The instance id to store back for one reference.
    virtual int32_t MapInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

// Offered every managed object that a script object holds by reference, once
// per walk, with the effective meta flags where it is met.
class ManagedObjectVisitor
{
public:
    virtual void VisitManagedObject(ScriptingObjectPtr object, uint32_t metaFlags) = 0;
    virtual ~ManagedObjectVisitor() = default;
};

class PPtrRemapTransfer
{
public:
    explicit PPtrRemapTransfer(uint32_t options = 0, bool writeBack = true);
    PPtrRemapTransfer(const PPtrRemapTransfer&) = delete;
    PPtrRemapTransfer& operator=(const PPtrRemapTransfer&) = delete;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return true; }
    uint32_t GetOptions() const { return m_Options; }
    // The registry of objects held by reference in the script object whose
    // fields run over this transfer; set for the length of that run.
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_ManagedReferencesRegistry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_ManagedReferencesRegistry = registry; }
    bool UsesFileLocalIdentifiers() const { return (m_Options & kUseFileLocalIdentifiers) != 0; }
    static constexpr bool SwapsEndianness() { return false; }
    static constexpr bool HasFailed() { return false; }

    void SetVersion(int32_t) {}
    static constexpr bool IsCurrentVersion() { return true; }
    static constexpr bool IsDataVersion(int32_t) { return false; }
    static constexpr bool IsVersionAtMost(int32_t) { return false; }
    // ORs flags into the field being visited (and so into its members).
    void AddMetaFlag(uint32_t flags);

    // Not owned; set by the creator before the walk.
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    // Optional and not owned.
    void SetManagedObjectVisitor(ManagedObjectVisitor* visitor) { m_ManagedObjectVisitor = visitor; }
    ManagedObjectVisitor* GetManagedObjectVisitor() const { return m_ManagedObjectVisitor; }
    bool IsWriteBack() const { return m_WriteBack; }

    // Inline: every field that may hold a reference pushes and pops.
    void PushMetaFlag(uint32_t flags)
    {
        m_CurrentMetaFlags |= flags;
        m_MetaFlagStack.push_back(m_CurrentMetaFlags);
    }
    void PopMetaFlag()
    {
        // The bottom entry stays.
        if (m_MetaFlagStack.size() > 1)
            m_MetaFlagStack.pop_back();
        m_CurrentMetaFlags = m_MetaFlagStack.back();
    }
    uint32_t GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }
    // The name of the object's own field that holds the reference being
    // visited (the outermost field, as the class's transfer names it).
    const char* GetTopLevelFieldName() const { return m_TopLevelFieldName; }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (!SerializeTraits<T>::kIsBasic)
        {
            if (m_MetaFlagStack.size() == 1)
                m_TopLevelFieldName = name;
            PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            PopMetaFlag();
        }
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T>
    void TransferBasicData(T&)
    {
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0)
    {
        using Element = typename SerializeTraits<Container>::value_type;
        if constexpr (!SerializeTraits<Element>::kIsBasic)
        {
            PushMetaFlag(metaFlags);
            for (Element& element : data)
                Transfer(element, "data");
            PopMetaFlag();
        }
    }
    void TransferTypelessDataSize(uint32_t&, const char*, uint32_t = 0) {}
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    void TransferStreamingInfo(StreamingInfo&, const char*) {}
    void Align() {}

    // One object reference met by the walk.
    void RemapInstanceID(int32_t& instanceID)
    {
        if (!m_Functor)
            return;
        const int32_t mapped = m_Functor->MapInstanceID(instanceID, m_CurrentMetaFlags);
        if (m_WriteBack)
            instanceID = mapped;
    }

    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }

private:
    uint32_t m_Options;
    ManagedReferencesRegistry* m_ManagedReferencesRegistry = nullptr;
    GenerateIDFunctor* m_Functor;
    ManagedObjectVisitor* m_ManagedObjectVisitor = nullptr;
    dynamic_array<uint32_t> m_MetaFlagStack;
    uint32_t m_CurrentMetaFlags;
    const char* m_TopLevelFieldName = "";
    bool m_WriteBack;
};
