#pragma once
// A camera's image filters: each a callback on a target behaviour run over
// the rendered image. Stage-0 filters (before transparent geometry) and the
// others are kept in two lists, each sorted by stage; the camera counts the
// filters that use command buffers.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Behaviour;
class Object;

struct ImageFilter
{
    // Source and destination are the render textures of the pass (engine
    // objects, handed on to scripts as their wrappers).
    using Callback = void (*)(Behaviour* target, Object* source, Object* destination);

    Behaviour* target = nullptr;
    Callback callback = nullptr;
    uint8_t transformsToLDR = 0;
    uint8_t usesCommandBuffer = 0;
    int32_t stage = 1;

    bool operator==(const ImageFilter& other) const { return target == other.target && callback == other.callback; }
};

class ImageFilters
{
public:
    ImageFilters();

    // After the filters of equal stage already there.
    void AddImageFilter(const ImageFilter& filter);
    // Removes the filter with this target and callback, from whichever list holds it.
    void RemoveImageFilter(const ImageFilter& filter);

    const dynamic_array<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFilters() const { return m_Filters; }
    int32_t GetCommandBufferFilterCount() const { return m_CommandBufferFilterCount; }

private:
    dynamic_array<ImageFilter> m_OpaqueFilters; // stage 0
    dynamic_array<ImageFilter> m_Filters;
    int32_t m_CommandBufferFilterCount = 0;
};
