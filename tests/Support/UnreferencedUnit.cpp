// Nothing refers to this unit; only whole-archive linking keeps it.
#include "tests/Support/LinkProbe.h"

namespace
{
struct MarkInitialized
{
    MarkInitialized() { gUnreferencedUnitInitialized = true; }
} gMarkInitialized;
}
