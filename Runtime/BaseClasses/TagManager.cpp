/*
 * Keeps the tag, layer and sorting layer names of the player and answers lookups in both
 * directions. Tags live in two sorted tables, one by name and one by number; layers use a sorted
 * name table plus an array indexed by layer number. Lookups are binary searches, so every
 * insertion has to keep its table's order. Reading serialized data first resets to the built-in
 * names, then adds the user entries through the same registration methods. Sorting layers form an
 * ordered list whose entry with unique ID 0 is the default, and values are counted from that
 * entry.
 */
#include "Runtime/BaseClasses/TagManager.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/BaseClasses/TagManager";
Type gTagManagerType;

// The text is cut to fit the 512-byte buffer, terminator included. The caller passes its own line
// so that the log entry points at the registration that failed.
void LogPlain(const char* prefix, const char* name, const char* suffix, int line)
{
    char message[512];
    snprintf(message, sizeof(message), "%s%s%s", prefix, name, suffix);
    SubmitLogEntry(MakeLogEntry(message, kLogModeLog, kSourceFile, line));
}

// Gives lookups that find nothing a string that outlives the call, since they return references.
const core::string& EmptyName()
{
    static const core::string kEmpty;
    return kEmpty;
}
}

template <class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(uniqueID, "uniqueID");
}

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_TagByName(kMemResource)
    , m_NameByTag(kMemResource)
    , m_MapLabel(kMemResource)
    , m_LayerByName(kMemResource)
    , m_SortingLayers(label)
    , m_DefaultSortingLayerIndex(0)
{
    // Array elements start out default-constructed, so each is replaced by a string that carries
    // the manager's memory label.
    for (core::string& name : m_LayerNames)
        name = core::string(label);
}

TagManager::~TagManager() = default;

QUARN_IMPLEMENT_CLASS(TagManager, GlobalGameManager, 78, .isSealed = true)

const TagNameEntry* TagManager::FindName(const NameTable& table, const char* name)
{
    // lower_bound gives the first entry not less than the name, which may be a different, later
    // name; hence the strcmp before it counts as a hit. The returned pointer goes into the table
    // and holds only until the table changes.
    const TagNameEntry* at = std::lower_bound(table.begin(), table.end(), name,
                                              [](const TagNameEntry& entry, const char* text) { return strcmp(entry.name.c_str(), text) < 0; });
    return at != table.end() && strcmp(at->name.c_str(), name) == 0 ? at : nullptr;
}

// Returns false and leaves the table untouched when the name is present, so the first number
// registered for a name stays.
bool TagManager::InsertByName(NameTable& table, const char* name, int32_t number)
{
    TagNameEntry* at = std::lower_bound(table.begin(), table.end(), name,
                                        [](const TagNameEntry& entry, const char* text) { return strcmp(entry.name.c_str(), text) < 0; });
    if (at != table.end() && strcmp(at->name.c_str(), name) == 0)
        return false;
    // Inserting at the lower bound keeps the table sorted by strcmp order, which FindName depends
    // on.
    table.insert(at, TagNameEntry{core::string(name, table.get_memory_label()), number});
    return true;
}

void TagManager::Reset()
{
    // The name tables and the layer array are emptied together: a leftover in either would make
    // the registrations below report duplicates.
    m_TagByName.clear();
    m_NameByTag.clear();
    m_LayerByName.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry{core::string("Default", GetMemoryLabel()), 0, 0});
    m_DefaultSortingLayerIndex = 0;

    RegisterDefaultTag(0, "Untagged");
    RegisterDefaultTag(1, "Respawn");
    RegisterDefaultTag(2, "Finish");
    RegisterDefaultTag(3, "EditorOnly");
    RegisterDefaultTag(5, "MainCamera");
    // Registration order is free because entries are inserted by number: 7 goes in first here, and
    // 6 then lands in front of it.
    RegisterDefaultTag(7, "GameController");
    RegisterDefaultTag(6, "Player");

    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
    RegisterDefaultLayer(5, "UI");
}

void TagManager::RegisterDefaultTag(int32_t tag, const char* name)
{
    const char* text = name ? name : "";
    // An empty name that is already in the table is passed over silently, as several unnamed
    // entries share the same empty text.
    if (!InsertByName(m_TagByName, text, tag) && text[0] != '\0')
        LogPlain("Default GameObject Tag: ", text, " already registered", __LINE__);

    TagNameEntry* at = std::lower_bound(m_NameByTag.begin(), m_NameByTag.end(), tag,
                                        [](const TagNameEntry& entry, int32_t number) { return entry.number < number; });
    // A number keeps the first name it was given; a later one is logged and dropped.
    if (at != m_NameByTag.end() && at->number == tag)
    {
        LogPlain("Default GameObject Tag for name: ", text, " already registered", __LINE__);
        return;
    }
    m_NameByTag.insert(at, TagNameEntry{core::string(text, m_MapLabel), tag});
}

void TagManager::RegisterDefaultLayer(int32_t layer, const char* name)
{
    const char* text = name ? name : "";
    if (!InsertByName(m_LayerByName, text, layer) && text[0] != '\0')
        LogPlain("Default GameObject BitMask: ", text, " already registered", __LINE__);
    if (layer < 0 || layer >= kLayerCount)
        return;
    // An empty string marks a free layer slot, so only a slot with a name counts as taken.
    if (!m_LayerNames[layer].empty())
    {
        LogPlain("Default GameObject BitMask for name: ", text, " already registered", __LINE__);
        return;
    }
    m_LayerNames[layer].assign(text);
}

const core::string& TagManager::LayerToName(int32_t layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        SubmitLogEntry(MakeLogEntry("Layer index out of bounds", kLogModeError, kSourceFile, __LINE__));
        return EmptyName();
    }
    return m_LayerNames[layer];
}

int32_t TagManager::NameToLayer(const char* name) const
{
    // A null name is answered with -1 here, before strcmp could be handed a null pointer.
    const TagNameEntry* entry = name ? FindName(m_LayerByName, name) : nullptr;
    return entry ? entry->number : -1;
}

const core::string& TagManager::TagToName(int32_t tag) const
{
    const TagNameEntry* at = std::lower_bound(m_NameByTag.begin(), m_NameByTag.end(), tag,
                                              [](const TagNameEntry& entry, int32_t number) { return entry.number < number; });
    return at != m_NameByTag.end() && at->number == tag ? at->name : EmptyName();
}

int32_t TagManager::NameToTag(const char* name) const
{
    const TagNameEntry* entry = name ? FindName(m_TagByName, name) : nullptr;
    return entry ? entry->number : -1;
}

// Values are positions relative to the default layer, so layers before it are negative. With
// unique IDs 7, 0, 9 the default index is 1: value -1 gives position 0 and ID 7, value 1 gives
// position 2 and ID 9. A value outside the list gives 0, the default layer's ID.
uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int32_t value) const
{
    // The sum is made in 64 bits so that a value near the int32_t limits cannot overflow before
    // the range check.
    const int64_t position = static_cast<int64_t>(value) + m_DefaultSortingLayerIndex;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<uint64_t>(position)].uniqueID;
}

// The inverse of the value lookup: with IDs 7, 0, 9, ID 9 sits at index 2 and gives 2 - 1 = 1. An
// unknown ID gives 0, the same as the default layer, so a caller that must tell them apart asks
// IsSortingLayerUniqueIDValid.
int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (uint64_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == uniqueID)
            return true;
    }
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == 0)
            return;
    }
    // Goes in at the front, which moves the stored layers up by one and makes their values start
    // at 1.
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{core::string("Default", GetMemoryLabel()), 0, 0});
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::SetDefaultSortingLayerIndexFromEntries()
{
    for (uint64_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int32_t>(i);
            return;
        }
    }
    m_DefaultSortingLayerIndex = 0;
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    // The lists pass through temporaries because the stored form is plain names, with numbers
    // implied by position, unlike the tables in memory.
    dynamic_array<core::string> tags(kMemTempAlloc);
    dynamic_array<core::string> layers(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        for (const TagNameEntry& entry : m_NameByTag)
        {
            // Built-in tags are left out, since Reset recreates them before each read. The table
            // is sorted by number, so the names go out in ascending tag order.
            if (entry.number >= kFirstUserTag && entry.number <= kLastUserTag)
                tags.push_back(entry.name);
        }
        // Every layer is written, unnamed ones too, so that an element's index is its layer
        // number.
        for (const core::string& name : m_LayerNames)
            layers.push_back(name);
        transfer.Transfer(tags, "tags");
        transfer.Transfer(layers, "layers");
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
    else
    {
        // Must come before the registrations below; otherwise names from an earlier read would
        // still hold their numbers and the new ones would be refused.
        Reset();
        transfer.Transfer(tags, "tags");
        transfer.Transfer(layers, "layers");
        dynamic_array<SortingLayerEntry> sortingLayers(GetMemoryLabel());
        transfer.Transfer(sortingLayers, "m_SortingLayers");
        // Nothing read has been applied up to here, so a failed read leaves exactly the state made
        // by Reset.
        if (transfer.HasFailed())
            return; // the built-in names stay
        for (uint64_t i = 0; i < tags.size(); ++i)
            RegisterDefaultTag(kFirstUserTag + static_cast<int32_t>(i), tags[i].c_str());
        // Stored layers past kLayerCount are ignored, and a shorter list leaves the remaining
        // slots unnamed. The loop starts at kFirstUserLayer, so stored names for lower layers are
        // not used.
        const uint64_t layerCount = layers.size() < kLayerCount ? layers.size() : kLayerCount;
        for (uint64_t i = kFirstUserLayer; i < layerCount; ++i)
            RegisterDefaultLayer(static_cast<int32_t>(i), layers[i].c_str());
        m_SortingLayers = std::move(sortingLayers);
        // The default entry has to exist before its index is looked up, as stored data may lack it
        // or hold it at any position.
        EnsureDefaultSortingLayer();
        SetDefaultSortingLayerIndexFromEntries();
    }
}

template void TagManager::Transfer(BinaryWriteTransfer&);
template void TagManager::Transfer(BinaryReadTransfer&);
template void TagManager::Transfer(PPtrRemapTransfer&);
template void TagManager::Transfer(TypeTreeBuildTransfer&);
template void TagManager::Transfer(SafeBinaryRead&);

void TagManager::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

// Enters through TransferRoot, which gets the type's name for the root, where the binary and remap
// forms call Transfer directly.
void TagManager::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void TagManager::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void TagManager::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void TagManager::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

TagManager* GetTagManager()
{
    // The cast is unchecked and relies on this slot holding a TagManager or null; null stays null.
    return static_cast<TagManager*>(GetManagerPtrFromIndex(kManagerTagManager));
}
