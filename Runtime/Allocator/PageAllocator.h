#pragma once
// Pages for frame-lived queues, handed out from any thread and freed all at
// once. At most kMaxPages pages are out between two releases.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class PageAllocator
{
public:
    static constexpr int32_t kMaxPages = 8192;
    // The limit the out-of-memory message names: kMaxPages pages of 32768 bytes.
    static constexpr int64_t kMaxAllowedBytes = int64_t(kMaxPages) * 32768;

    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // Null, with an error logged, once kMaxPages pages are out.
    void* Allocate(size_t size);
    // Frees every page handed out; no other thread may allocate meanwhile.
    void ReleaseAll();

    int32_t GetPageCount() const;
    const char* GetName() const { return m_Name; }

private:
    MemLabelId m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_Count;
};

// A growable byte array whose storage comes from a page allocator. Old pages
// are not freed: they go with the page allocator's release.
struct PageAllocatorArray
{
    static constexpr int32_t kDefaultPageSize = 32768;

    PageAllocatorArray() = default;
    explicit PageAllocatorArray(PageAllocator& allocator);
    // A new page of that many bytes as data; used back to 0.
    void Init(int32_t bytes);

    void* data = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    PageAllocator* allocator = nullptr;
};
