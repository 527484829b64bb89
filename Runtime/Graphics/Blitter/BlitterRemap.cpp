#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/Graphics/Image.h"

namespace Blitter
{
// Format conversion of the common top-left area. The per-format conversion
// routines are not in this build yet: the destination is left unchanged.
void Remap(const ImageReference&, const ImageReference&)
{
}
} // namespace Blitter
