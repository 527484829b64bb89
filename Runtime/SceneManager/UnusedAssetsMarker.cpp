#include "Runtime/SceneManager/UnusedAssetsMarker.h"

void MarkInstanceIDAsUsed(int32_t)
{
}
