#include "Modules/TextRendering/Public/TextMeshGenerator.h"

namespace TextRendering
{
void TextMeshGenerator::Flush()
{
}
} // namespace TextRendering
