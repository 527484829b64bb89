#pragma once
// The records the device client hands out at once for objects the real device
// makes later on the render thread. A state record is the description followed
// by the real state object, which the worker fills when it runs the create
// command; one record per distinct description, alive as long as the client.
#include <cstring>
#include <map>
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Serialize/LabelledAllocator.h"

template <class Cached>
struct GfxClientStateRecord : Cached
{
    // Null until the real device made the object (or when it could not).
    const Cached* real = nullptr;
};

using GfxClientBlendRecord = GfxClientStateRecord<CachedBlendState>;
using GfxClientDepthRecord = GfxClientStateRecord<CachedDepthState>;
using GfxClientStencilRecord = GfxClientStateRecord<CachedStencilState>;
using GfxClientRasterRecord = GfxClientStateRecord<CachedRasterState>;

// Descriptions are zero-filled, so their byte images order them.
struct GfxStateDescLess
{
    template <class Desc>
    bool operator()(const Desc& a, const Desc& b) const
    {
        return std::memcmp(&a, &b, sizeof(Desc)) < 0;
    }
};

// Map nodes never move, so a record's address is a stable handle.
template <class Desc, class Record>
using GfxClientStateMap = std::map<Desc, Record, GfxStateDescLess, LabelledAllocator<std::pair<const Desc, Record>>>;

struct GfxClientStateMaps
{
    explicit GfxClientStateMaps(MemLabelId label)
        : blend(GfxStateDescLess(), BlendMap::allocator_type(label)), depth(GfxStateDescLess(), DepthMap::allocator_type(label)),
          stencil(GfxStateDescLess(), StencilMap::allocator_type(label)), raster(GfxStateDescLess(), RasterMap::allocator_type(label))
    {
    }

    using BlendMap = GfxClientStateMap<BlendStateDesc, GfxClientBlendRecord>;
    using DepthMap = GfxClientStateMap<DepthStateDesc, GfxClientDepthRecord>;
    using StencilMap = GfxClientStateMap<StencilStateDesc, GfxClientStencilRecord>;
    using RasterMap = GfxClientStateMap<RasterStateDesc, GfxClientRasterRecord>;
    BlendMap blend;
    DepthMap depth;
    StencilMap stencil;
    RasterMap raster;
};
