#pragma once
// Two-way dependency bookkeeping between engine objects. A DependentList (the
// many side) holds nodes (the one side, each in at most one list) and links to
// other lists; every entry remembers where its counterpart sits, so adding and
// removing are constant time: a hole is filled by the last entry, whose
// counterpart is then corrected. The owner of a list tells its dependents about
// a change with NotifyAll. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class DependentList;

class DependentListNode
{
public:
    explicit DependentListNode(Object* owner) : m_Owner(owner) {}
    DependentListNode(const DependentListNode&) = delete;
    DependentListNode& operator=(const DependentListNode&) = delete;

    Object* GetOwner() const { return m_Owner; }
    DependentList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }
    bool IsInList() const { return m_List != nullptr; }

    // Leaves the list the node is in; a node in no list is left alone.
    void Clear();

private:
    friend class DependentList;
    Object* m_Owner;
    DependentList* m_List = nullptr;
    int32_t m_Index = -1;
};

class DependentList
{
public:
    // Back index of an entry whose target is a node.
    static constexpr int32_t kNodeEntry = -1;

    struct Entry
    {
        void* target;      // a DependentListNode when backIndex is kNodeEntry, else a DependentList
        int32_t backIndex; // position of the reciprocal entry in the target list
    };

    DependentList(Object* owner, MemLabelId label) : m_Owner(owner), m_Entries(label) {}
    DependentList(const DependentList&) = delete;
    DependentList& operator=(const DependentList&) = delete;

    Object* GetOwner() const { return m_Owner; }
    uint64_t GetSize() const { return m_Entries.size(); }
    const Entry& GetEntry(uint64_t index) const { return m_Entries[index]; }
    void Reserve(uint64_t count) { m_Entries.reserve(count); }

    // The node leaves its current list first, then joins this one.
    void AddNode(DependentListNode& node);
    // A reciprocal pair of entries, one in each list; linking twice makes two pairs.
    static void LinkLists(DependentList& a, DependentList& b);
    // Removes one entry; the last entry moves into its place.
    void RemoveAt(uint64_t index);
    // Takes every member out and frees the entries.
    void Clear();

    // Sends the message to the owner of every member, last to first. Handlers
    // may remove members; those are skipped, and the walk never reads past the end.
    void NotifyAll(const MessageIdentifier& message, MessageData& data);
    void NotifyAll(const MessageIdentifier& message);

private:
    static Object* TargetOwner(const Entry& entry);

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};
