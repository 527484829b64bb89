#pragma once
// Per-class load order: for every runtime type an awake bucket (the order in
// which freshly loaded objects of the class wake) and an execution order.
// Created at engine start for the types registered then, every entry starting
// at {kNoAwakeBucket, 0}; start-up then sets the fixed buckets of the engine
// classes that have one (RegisterAwakeBuckets).
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

class ExecutionOrderManager
{
public:
    static constexpr uint32_t kNoAwakeBucket = 21;

    struct Entry
    {
        uint32_t awakeBucket;
        int32_t executionOrder;
    };

    // One entry per runtime type registered now.
    ExecutionOrderManager();

    // Ignores null and types without a runtime index in the table.
    void SetTypeOrder(const Type* type, uint32_t awakeBucket, int32_t executionOrder);
    // kNoAwakeBucket for types without an entry.
    uint32_t GetAwakeBucket(const Type* type) const;
    // The object's order: its class's entry (or the given type's); 0 for an id
    // that does not resolve. Objects hosting a managed instance answer their
    // script cache's order (0 without a cache).
    int32_t GetExecutionOrder(int32_t instanceID, const Type* type = nullptr) const;
    // True when the first object's order is less than the second's.
    bool CompareExecutionOrder(int32_t lhsInstanceID, int32_t rhsInstanceID) const;

    uint64_t GetEntryCount() const { return m_Entries.size(); }

private:
    int32_t GetTypeOrder(const Type* type) const;

    dynamic_array<Entry> m_Entries;
};

// Null outside Create .. Destroy.
ExecutionOrderManager* GetExecutionOrderManager();
// Also reached as the per-class load-order table.
void CreatePerClassLoadOrderTable();
void DestroyPerClassLoadOrderTable();
// Sets the fixed awake buckets (execution order 0) of the engine classes that
// have one; classes not in this build are skipped.
void RegisterAwakeBuckets();
