#include "Modules/XR/Tracing/XRTrace.h"

void GetXRTrace()
{
}
