/*
 * Picks the opaque or the transparent comparator once per call, then sorts the entries in place
 * with the shared introsort.
 */
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"

void SortForwardPassEntries(ForwardPassEntry* entries, size_t count, const ForwardSortData& data, bool opaque)
{
    if (opaque)
        IntroSortForwardEntries(entries, entries + count, ForwardOpaqueLess{&data});
    else
        IntroSortForwardEntries(entries, entries + count, ForwardTransparentLess{&data});
}
