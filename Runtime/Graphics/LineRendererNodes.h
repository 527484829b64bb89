#pragma once
// The batched node preparation of line-type renderers (lines and trails):
// builders for a run of visible renderers of one type on the main thread and
// on workers (which leave renderers whose materials are not ready to the main
// thread). Renderers with nothing to draw in this view add no node.
struct PrepareBlock;

void AddLineRendererNodesMainThread(PrepareBlock& block);
void AddLineRendererNodesThreaded(PrepareBlock& block);
void AddTrailRendererNodesMainThread(PrepareBlock& block);
void AddTrailRendererNodesThreaded(PrepareBlock& block);
