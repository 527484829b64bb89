#pragma once
// Names of tags and layers, and the sorting layers of 2D renderers.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct SortingLayerEntry
{
    static const char* GetTypeString() { return "SortingLayerEntry"; }
    core::string name;
    uint32_t uniqueID = 0;
    uint8_t flag = 0; // not serialized

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<SortingLayerEntry> : std::true_type
{
};

// One entry of the name tables.
struct TagNameEntry
{
    core::string name;
    int32_t number;
};

template <>
struct IsTriviallyRelocatable<TagNameEntry> : std::true_type
{
};

class TagManager : public GlobalGameManager
{
public:
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kFirstUserLayer = 8;
    static constexpr int32_t kFirstUserTag = 20000;
    static constexpr int32_t kLastUserTag = 30000;

    TagManager(MemLabelId label, ObjectCreationMode mode);
    ~TagManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    bool QueryClassFlag() const override { return true; }

    // Clears everything, then the built-in tags, layers and "Default" sorting layer.
    void Reset() override;
    void RegisterDefaultTag(int32_t tag, const char* name);
    void RegisterDefaultLayer(int32_t layer, const char* name);

    // Empty for unnamed layers; outside 0-31 logs and gives the empty name.
    const core::string& LayerToName(int32_t layer) const;
    int32_t NameToLayer(const char* name) const;
    // Empty when the tag has no name.
    const core::string& TagToName(int32_t tag) const;
    // -1 when no tag has the name.
    int32_t NameToTag(const char* name) const;

    uint64_t GetSortingLayerCount() const { return m_SortingLayers.size(); }
    const SortingLayerEntry& GetSortingLayer(uint64_t index) const { return m_SortingLayers[index]; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    uint32_t GetSortingLayerUniqueIDFromValue(int32_t value) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    void EnsureDefaultSortingLayer();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

private:
    using NameTable = dynamic_array<TagNameEntry>;

    static const TagNameEntry* FindName(const NameTable& table, const char* name);
    // False when the name is present already (nothing is inserted).
    static bool InsertByName(NameTable& table, const char* name, int32_t number);
    void SetDefaultSortingLayerIndexFromEntries();

    NameTable m_TagByName; // ascending name
    NameTable m_NameByTag; // ascending number
    MemLabelId m_MapLabel;
    NameTable m_LayerByName; // ascending name
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

TagManager* GetTagManager();
