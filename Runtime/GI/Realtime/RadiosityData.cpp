#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/GI/ChartMask.h"

void ReleaseRadiosityData(RadiosityData& data)
{
    ReleaseGIDataObject(data.inputWorkspace);
    ReleaseGIVisibilityData(data.visibilityData);
    ReleaseGIDataObject(data.systemCore);
    ReleaseGIDataObject(data.materialData);
    ReleaseGIRGBXTexture(data.rgbxTexture);
    ChartMask::Destroy(data.chartMask);
    const Hash128 hash = data.dataHash;
    data = RadiosityData();
    data.dataHash = hash;
}
