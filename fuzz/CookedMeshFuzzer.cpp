// Reads arbitrary bytes as cooked mesh data: a mesh comes back only whole,
// with every index inside its vertices and every vertex finite; anything else
// is refused with exactly one error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
class FuzzBytesStream final : public PhysicsKit::InputStream
{
public:
    FuzzBytesStream(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint32_t Read(void* destination, uint32_t count) override
    {
        const size_t left = m_Size - m_Position, taken = count < left ? count : left;
        std::memcpy(destination, m_Data + m_Position, taken);
        m_Position += taken;
        return static_cast<uint32_t>(taken);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

class CountingErrors final : public PhysicsKit::ErrorCallback
{
public:
    void ReportError(int32_t, const char*, const char*, int32_t) override { ++count; }
    int count = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytesStream stream(data, size);
    CountingErrors errors;
    uint32_t kind = 0;
    PhysicsKit::KitMesh* mesh = PhysicsKit::ReadCookedMesh(stream, &errors, kind);
    if (!mesh)
    {
        if (errors.count != 1)
            std::abort();
        return 0;
    }
    if (errors.count != 0 || mesh->GetVertexCount() == 0)
        std::abort();
    for (const PhysicsKit::Vec3& v : mesh->GetVertices())
        if (!PhysicsKit::IsFinite(v))
            std::abort();
    if (kind == 2)
    {
        const auto* triangles = static_cast<PhysicsKit::TriangleMesh*>(mesh);
        if (triangles->GetTrianglesRemap().size() != triangles->GetTriangleCount())
            std::abort();
        for (uint32_t index : triangles->GetTriangles())
            if (index >= mesh->GetVertexCount())
                std::abort();
    }
    mesh->Release();
    return 0;
}
