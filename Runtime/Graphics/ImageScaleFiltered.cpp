#include "Runtime/Graphics/ImageScaleFiltered.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

int32_t ChooseFilteredWorkingFormat(int32_t, int32_t)
{
    return 0;
}

void ScaleImageFiltered(const ImageReference&, const ImageReference&, bool)
{
}

void BlitImageFiltered(const ImageReference&, const ImageReference&, bool)
{
}
