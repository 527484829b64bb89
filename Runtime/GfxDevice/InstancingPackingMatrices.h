#pragma once
// Instances' world matrices and their affine inverses written straight into
// instancing buffers: the inverses eight (with AVX) or four instances at a
// time, one per lane, with the bytes of InvertAffineMatrix.
#include <cstddef>
#include <cstdint>

struct RenderNode;
struct InstanceRecord;
class ShaderPropertySheet;

// Where one matrix property goes: instance k's 64 bytes at
// destination + k * stride (any alignment). A null destination is not written.
struct InstanceMatrixTarget
{
    uint8_t* destination = nullptr;
    size_t stride = 0;
};

// For count instances, the first record of instance k at records[k * recordStep]
// naming its node: writes the node's world matrix to objectToWorld and its
// affine inverse (all zeros for a singular one) to worldToObject. Each
// target ends as writing its instances in order leaves it (a stride under
// 64 bytes overlaps instances); the two targets must not overlap each other.
// With blocks, also instance k's property block for its record's sub-mesh
// to blocks[k]: one pass over the nodes serves the matrices and the lookup.
void PackInstanceWorldMatrices(const RenderNode* nodes, const InstanceRecord* records, size_t recordStep, uint32_t count,
                               InstanceMatrixTarget objectToWorld, InstanceMatrixTarget worldToObject,
                               const ShaderPropertySheet** blocks = nullptr);
