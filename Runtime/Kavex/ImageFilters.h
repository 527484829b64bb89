#pragma once
// A camera's image filters: each a callback on a script component run over
// the rendered image. Opaque filters (before transparent geometry) and the
// others are kept in two lists, each ordered by type and then by the
// component's place on its game object; the camera counts the filters that
// use command buffers. The chain runs a list from a source to a destination
// through pooled temporaries.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Behaviour;
class Object;
class RenderTexture;
struct ShaderPassContext;

enum ImageFilterType : int32_t
{
    kImageFilterOpaque = 0,
    kImageFilterNormal = 1,
    // Never reads a dynamically scaled texture.
    kImageFilterAfterScale = 2,
};

struct ImageFilter
{
    // Source and destination are the render textures of the pass (engine
    // objects, handed on to scripts as their wrappers); null is the back buffer.
    using Callback = void (*)(Behaviour* component, Object* source, Object* destination);

    Behaviour* component = nullptr;
    Callback callback = nullptr;
    // Everything after this filter is LDR.
    uint8_t transformsToLDR = 0;
    uint8_t usesCommandBuffer = 0;
    int32_t type = kImageFilterNormal;

    bool operator==(const ImageFilter& other) const { return component == other.component && callback == other.callback; }
};

class ImageFilters
{
public:
    ImageFilters();

    // A filter already registered (same component and callback) goes first,
    // so each is listed once; then it goes after the last filter of a lower
    // type, or of its type on a component placed no later.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every record with this component and callback from both lists.
    void RemoveImageFilter(const ImageFilter& filter);

    const dynamic_array<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFilters() const { return m_Filters; }
    int32_t GetCommandBufferFilterCount() const { return m_CommandBufferUserCount; }

private:
    dynamic_array<ImageFilter> m_OpaqueFilters;
    dynamic_array<ImageFilter> m_Filters;
    int32_t m_CommandBufferUserCount = 0;
};

// Runs the filters one after the other, each reading the previous result:
// the first reads the source, the last writes the destination. Without
// filters the source is copied (nothing when both are the same). At most two
// temporaries are held at a time, each discarded before it is drawn into.
void RenderImageFilterChain(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                            const dynamic_array<ImageFilter>& filters);

// The camera being rendered's opaque and final filters over its stack's
// targets; the texture its later rendering draws into.
RenderTexture* RenderImageFiltersOpaque(const ImageFilters& filters, ShaderPassContext& context);
RenderTexture* RenderImageFiltersFinal(const ImageFilters& filters, ShaderPassContext& context);
