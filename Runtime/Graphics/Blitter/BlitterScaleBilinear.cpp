#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/Graphics/Image.h"

namespace Blitter
{
// Point and bilinear scalers. Not in this build yet: the destination is left unchanged.
void ScaleConvert(const ImageReference&, const ImageReference&, int32_t)
{
}

void ScaleBilinearFloat(const ImageReference&, const ImageReference&)
{
}
} // namespace Blitter
