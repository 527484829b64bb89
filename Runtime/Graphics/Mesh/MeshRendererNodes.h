#pragma once
// The batched node preparation of mesh renderers: builders for a run of
// visible mesh renderers on the main thread and on workers (which leave
// renderers whose meshes need an upload or whose materials are not ready to
// the main thread).
struct PrepareBlock;

void AddMeshRendererNodesMainThread(PrepareBlock& block);
void AddMeshRendererNodesThreaded(PrepareBlock& block);
void RegisterMeshRendererNodePreparation();
void UnregisterMeshRendererNodePreparation();
