/*
 * Keeps two-way links in flat arrays so that either end can be removed without a search. An entry
 * points to a node, or to another list together with the slot of the matching entry there. Each
 * removal fills the hole with the last entry, so whatever points at the moved entry must be
 * updated at once; order is not kept.
 */
#include "Runtime/BaseClasses/DependentList.h"
#include <algorithm>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"

void DependentListNode::Clear()
{
    if (!m_List)
        return;
    m_List->RemoveAt(static_cast<uint64_t>(m_Index));
    m_List = nullptr;
    m_Index = -1;
}

void DependentList::AddNode(DependentListNode& node)
{
    // Comes before the size is read: if the node is already in this list, leaving it shrinks the
    // array.
    node.Clear();
    node.m_List = this;
    node.m_Index = static_cast<int32_t>(m_Entries.size());
    m_Entries.push_back(Entry{&node, kNodeEntry});
}

void DependentList::LinkLists(DependentList& a, DependentList& b)
{
    // Both sizes are read before either push, as each is the slot the new entry will get. With 2
    // entries in a and 5 in b, a[2] stores 5 and b[5] stores 2.
    const int32_t sizeA = static_cast<int32_t>(a.m_Entries.size());
    const int32_t sizeB = static_cast<int32_t>(b.m_Entries.size());
    a.m_Entries.push_back(Entry{&b, sizeB});
    b.m_Entries.push_back(Entry{&a, sizeA});
}

// Needs index below the size, and leaves the removed entry's counterpart to the caller. Removing
// slot 1 of 4 moves entry 3 there and sets its counterpart's index to 1.
void DependentList::RemoveAt(uint64_t index)
{
    const uint64_t last = m_Entries.size() - 1;
    if (index != last)
    {
        const Entry moved = m_Entries[last];
        m_Entries[index] = moved;
        if (moved.backIndex == kNodeEntry)
            static_cast<DependentListNode*>(moved.target)->m_Index = static_cast<int32_t>(index);
        else
            static_cast<DependentList*>(moved.target)->m_Entries[static_cast<uint64_t>(moved.backIndex)].backIndex = static_cast<int32_t>(index);
    }
    m_Entries.resize(last);
}

void DependentList::Clear()
{
    for (uint64_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry entry = m_Entries[i];
        if (entry.backIndex == kNodeEntry)
        {
            DependentListNode* node = static_cast<DependentListNode*>(entry.target);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            // May move one of the other list's entries, whose counterpart here
            // (at or after i) gets its back index corrected.
            static_cast<DependentList*>(entry.target)->RemoveAt(static_cast<uint64_t>(entry.backIndex));
        }
    }
    m_Entries.clear_dealloc();
}

Object* DependentList::TargetOwner(const Entry& entry)
{
    if (entry.backIndex == kNodeEntry)
        return static_cast<const DependentListNode*>(entry.target)->GetOwner();
    return static_cast<const DependentList*>(entry.target)->GetOwner();
}

void DependentList::NotifyAll(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int32_t messageID = message.GetMessageID();
    uint64_t remaining = m_Entries.size();
    while (remaining > 0)
    {
        Object* owner = TargetOwner(m_Entries[remaining - 1]);
        if (owner && handler.HasMessageCallback(owner->GetRuntimeTypeIndex(), messageID))
            handler.HandleMessage(owner->GetRuntimeTypeIndex(), owner, messageID, data);
        // Walking from the tail tolerates handlers that remove entries: if 5 shrink to 2 during
        // the first call, min(2, 4) continues at slot 1.
        remaining = std::min<uint64_t>(m_Entries.size(), remaining - 1);
    }
}

void DependentList::NotifyAll(const MessageIdentifier& message)
{
    MessageData zeroed;
    NotifyAll(message, zeroed);
}
