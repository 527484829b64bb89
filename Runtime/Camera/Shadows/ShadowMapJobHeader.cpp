/*
 * Fills and tears down a shadow map job's data, holding one reference on the light from
 * construction until the destructor has freed the split lists and arrays.
 */
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Graphics/SharedLightData.h"

ShadowMapJobHeader::ShadowMapJobHeader(MemLabelId label, SharedLightData& sharedLight, const MinMaxAABB& bounds, const ShadowCullData& cameraData)
    : GfxDeviceAsyncCommand::Arg(label), light(&sharedLight), casterBounds(bounds), camera(cameraData)
{
    light->Retain();
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    FreeShadowCasterSplits(visibleCasterSplits);
    sharedCasters.clear_dealloc();
    sharedCasterSplitMasks.clear_dealloc();
    drawItems.clear_dealloc();
    light->Release();
}
