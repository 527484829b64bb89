// The meshing kind: the mesh data allocator's layouts and limits, the
// provider registrations (current and older) and the request settlement.
#include <cstdint>
#include <vector>
#include "Modules/XR/Subsystems/Meshing/XRMeshingSubsystem.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/SanitizerBuild.h"

namespace XRTests
{
namespace
{
// The four optional vertex attributes. Positions are not part of the mask because a mesh has them
// regardless.
constexpr uint32_t kAllMeshAttributes = kXRMeshNormals | kXRMeshTangents | kXRMeshUVs | kXRMeshColors;

// The plain TESTs have no fixture to set the interface up, so it is registered here before the
// lookup by GUID. Several tests call this, so registering again must do no harm.
const IQuarnXRMeshing& MeshingTable()
{
    MeshSubsystemDescriptor().RegisterProviderInterface();
    return KindTable<IQuarnXRMeshing>(kXRMeshingSubsystemGUID);
}

// Gives the distance in bytes from the positions, which start the buffer. It has meaning just for
// pointers into the same allocation, so null attributes are checked directly instead.
ptrdiff_t OffsetOf(const XRMeshDescription& mesh, void* pointer)
{
    return static_cast<char*>(pointer) - static_cast<char*>(mesh.positions);
}

TEST(XRMeshDataAllocator, AllAttributesOrOnlyTextureCoordinatesAreLaidOutBackToBack)
{
    const IQuarnXRMeshing& table = MeshingTable();
    QuarnXRMeshDataAllocator allocator(kMemVR, kAllMeshAttributes);
    XRMeshDescription* mesh = table.AllocateMesh(&allocator, 100, 300, 0, kAllMeshAttributes, 42);
    ASSERT_NE(mesh, nullptr);
    // Each vertex takes 12 bytes of position, 12 of normal, 16 of tangent, 8 of texture
    // coordinates and 4 of colour. For 100 vertices the running offsets are 1200, 2400, 4000, 4800
    // and 5200, and 300 indices of 2 bytes (format 0) end at 5800.
    EXPECT_EQ(allocator.GetCapacity(), 5800u);
    EXPECT_EQ(OffsetOf(*mesh, mesh->normals), 1200);
    EXPECT_EQ(OffsetOf(*mesh, mesh->tangents), 2400);
    EXPECT_EQ(OffsetOf(*mesh, mesh->uvs), 4000);
    EXPECT_EQ(OffsetOf(*mesh, mesh->colors), 4800);
    EXPECT_EQ(OffsetOf(*mesh, mesh->indices), 5200);
    EXPECT_EQ(mesh->last, 42);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mesh->positions) % 16, 0u);
    EXPECT_TRUE(allocator.IsEngineOwned());
    const void* buffer = allocator.GetBuffer();

    // This mesh needs 1200 + 800 + 600 = 2600 bytes. Attributes left out take no room, so the
    // texture coordinates move up to directly behind the positions.
    mesh = table.AllocateMesh(&allocator, 100, 300, 0, kXRMeshUVs, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->normals, nullptr);
    EXPECT_EQ(mesh->tangents, nullptr);
    EXPECT_EQ(mesh->colors, nullptr);
    EXPECT_EQ(OffsetOf(*mesh, mesh->uvs), 1200);
    EXPECT_EQ(OffsetOf(*mesh, mesh->indices), 2000);
    EXPECT_EQ(allocator.GetUsedAttributes(), kXRMeshUVs);
    // The buffer only grows: the smaller mesh reuses it.
    EXPECT_EQ(allocator.GetCapacity(), 5800u);
    EXPECT_EQ(allocator.GetBuffer(), buffer);

    // Attributes the request did not allow and other index formats give null pointers.
    QuarnXRMeshDataAllocator narrow(kMemVR, kXRMeshNormals);
    // The provider asks for everything but normals alone are allowed: 10 * 12 + 10 * 12 = 240
    // bytes. Format 7 is not a known index format, so no index bytes are counted.
    mesh = table.AllocateMesh(&narrow, 10, 30, 7, kAllMeshAttributes, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(narrow.GetCapacity(), 240u);
    EXPECT_EQ(mesh->indices, nullptr);
    EXPECT_EQ(mesh->tangents, nullptr);
    EXPECT_NE(mesh->normals, nullptr);
    EXPECT_EQ(table.AllocateMesh(nullptr, 1, 1, 0, 0, 0), nullptr);
}

TEST(XRMeshDataAllocator, SizesPastTheAddressSpaceAndMemoryNoSystemGivesAreRefusedWithAnError)
{
    const IQuarnXRMeshing& table = MeshingTable();
    QuarnXRMeshDataAllocator allocator(kMemVR, kAllMeshAttributes);
    // A small good mesh comes first, 4 * 12 + 6 * 4 = 72 bytes, so that each refused request can
    // be checked for having left it alone.
    ASSERT_NE(table.AllocateMesh(&allocator, 4, 6, 1, 0, 0), nullptr);
    struct Case
    {
        uint64_t vertices, indices;
        uint32_t attributes;
        const char* error;
    };
    // Vertex bytes, index bytes and their sum past 64 bits; and (where no
    // sanitizer stops the program at a giant request) a petabyte of positions.
    std::vector<Case> cases = {Case{UINT64_MAX / 12 + 1, 0, 0, "too large"}, Case{UINT64_MAX / 24 + 1, 0, kXRMeshNormals, "too large"},
                               Case{0, UINT64_MAX / 4 + 1, 0, "too large"}, Case{UINT64_MAX / 12, 1, 0, "too large"},
                               Case{~0ull, ~0ull, kAllMeshAttributes, "too large"}};
    // 2^47 vertices of 12 bytes still fit in 64 bits, so this request passes the size checks and
    // fails in the allocation itself, which gives a different message.
    if (!kSanitizerBuild)
        cases.push_back(Case{uint64_t{1} << 47, 0, 0, "out of memory"});
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        // The fourth case overflows in the sum alone: UINT64_MAX / 12 vertices take UINT64_MAX - 3
        // bytes, and one 4-byte index brings the total to exactly 2^64, which would wrap to 0. The
        // sum therefore needs its own check after the two products.
        EXPECT_EQ(table.AllocateMesh(&allocator, c.vertices, c.indices, 1, c.attributes, 0), nullptr) << c.vertices << " " << c.indices;
        EXPECT_EQ(allocator.GetActive().vertexCount, 4u) << "the last good description stays";
        EXPECT_EQ(allocator.GetCapacity(), 72u) << "nothing was allocated";
        EXPECT_EQ(log.CountContaining(c.error), 1u) << c.vertices << " " << c.indices;
    }
}

TEST(XRMeshDataAllocator, AMeshOfTensOfMiBIsLaidOutInOneBuffer)
{
    const IQuarnXRMeshing& table = MeshingTable();
    QuarnXRMeshDataAllocator allocator(kMemVR, kAllMeshAttributes);
    // A million vertices with every attribute and three million 32-bit indices: 64 MB.
    XRMeshDescription* mesh = table.AllocateMesh(&allocator, 1000000, 3000000, 1, kAllMeshAttributes, 0);
    ASSERT_NE(mesh, nullptr);
    // 52 bytes per vertex put the indices at 52,000,000, and 3,000,000 indices of 4 bytes add
    // 12,000,000.
    EXPECT_EQ(allocator.GetCapacity(), 64000000u);
    EXPECT_EQ(OffsetOf(*mesh, mesh->indices), 52000000);
    static_cast<uint32_t*>(mesh->indices)[2999999] = 7; // the last index is the provider's to write
}

TEST(XRMeshDataAllocator, SetMeshKeepsAllowedPointersOnlyAndUserDataIsStored)
{
    const IQuarnXRMeshing& table = MeshingTable();
    QuarnXRMeshDataAllocator allocator(kMemVR, kXRMeshUVs | kXRMeshColors);
    float storage[16] = {};
    XRMeshDescription description{};
    description.positions = storage;
    description.normals = storage + 1;
    description.uvs = storage + 2;
    description.vertexCount = 3;
    // SetMesh takes over the provider's pointers without copying the data, so the storage must
    // stay alive as long as the description is used.
    table.SetMesh(&allocator, &description);
    EXPECT_EQ(allocator.GetActive().normals, nullptr);
    EXPECT_EQ(allocator.GetActive().uvs, storage + 2);
    // Colours are allowed but the description has none, and normals are given but not allowed. The
    // used attributes are what passes both tests, the texture coordinates alone.
    EXPECT_EQ(allocator.GetUsedAttributes(), kXRMeshUVs);
    EXPECT_FALSE(allocator.IsEngineOwned());
    // A null mesh or a null allocator has to be tolerated, since both calls come from provider
    // code.
    table.SetMesh(&allocator, nullptr);
    table.SetMesh(nullptr, &description);
    table.SetMeshUserData(&allocator, storage);
    table.SetMeshUserData(nullptr, storage);
    EXPECT_EQ(allocator.GetUserData(), storage);
}

TEST(XRMeshInfos, AllocateMeshInfosZeroFillsExactlyCount)
{
    const IQuarnXRMeshing& table = MeshingTable();
    XRMeshInfoArray infos(kMemVR);
    XRMeshInfo* first = table.AllocateMeshInfos(&infos, 3);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos.capacity(), 3u);
    // Leaves a mark in element 1 so that the next call, which keeps that element, must show that
    // it clears old contents and not just newly added ones.
    first[1].providerData[0] = 9;
    first = table.AllocateMeshInfos(&infos, 2);
    EXPECT_EQ(infos.size(), 2u);
    EXPECT_EQ(first[1].providerData[0], 0);
    EXPECT_EQ(table.AllocateMeshInfos(nullptr, 2), nullptr);
}

int32_t OldFunction2(void*, void* userData, void* a, void*)
{
    // Uses both the user data and the first argument, so 40 + 2 = 42 comes out just when the
    // forwarding passes on both.
    return *static_cast<int*>(userData) + static_cast<int>(reinterpret_cast<intptr_t>(a));
}

class XRMeshingTest : public XRKindTest<MeshSubsystemDescriptor, XRMeshingSubsystem>
{
};

TEST_F(XRMeshingTest, RegistrationResetsTheDefaultsAndTheOlderProviderForwardsWithStubsForTheNewerFunctions)
{
    const IQuarnXRMeshing& table = KindTable<IQuarnXRMeshing>(kXRMeshingSubsystemGUID);
    const QuarnXRMeshProvider allNull{};
    EXPECT_EQ(table.RegisterMeshProvider(nullptr, &allNull), 1);
    EXPECT_EQ(table.RegisterMeshProvider(m_Instance, nullptr), 1);
    EXPECT_EQ(table.RegisterMeshProvider(m_Instance, &allNull), 0);
    // A null function in the provider is replaced by a default that returns 1, so the engine can
    // call through the table without testing for null.
    EXPECT_EQ(m_Instance->GetProvider().Function4(m_Instance, nullptr), 1);

    const IQuarnXRMeshingLegacy& legacy = KindTable<IQuarnXRMeshingLegacy>(kXRMeshingSubsystemLegacyGUID);
    EXPECT_EQ(legacy.AllocateMesh, table.AllocateMesh);
    EXPECT_EQ(legacy.RegisterLifecycleProvider, table.RegisterLifecycleProvider);
    int user = 40;
    // The older provider has user data and three functions, with no place for Function4 and
    // Function5.
    const QuarnXRMeshProviderLegacy old{&user, nullptr, &OldFunction2, nullptr};
    EXPECT_EQ(legacy.RegisterMeshProvider(m_Instance, &old), 0);
    const QuarnXRMeshProvider& provider = m_Instance->GetProvider();
    // The call has to pass the registered provider's own userData, since that is what the
    // forwarding function is given to reach the old provider.
    EXPECT_EQ(provider.Function2(m_Instance, provider.userData, reinterpret_cast<void*>(2), nullptr), 42);
    EXPECT_EQ(provider.Function1(m_Instance, provider.userData, nullptr), 1) << "a null old function keeps the default";
    // The stubs for the functions an older provider cannot have return 3, which sets them apart
    // from the default's 1.
    EXPECT_EQ(provider.Function4(m_Instance, provider.userData), 3);
    EXPECT_EQ(provider.Function5(m_Instance, provider.userData), 3);
    EXPECT_EQ(legacy.RegisterMeshProvider(nullptr, &old), 1);

    // A later registration starts again from the defaults.
    EXPECT_EQ(table.RegisterMeshProvider(m_Instance, &allNull), 0);
    // Nothing of the older provider may remain after this: its user data and its forwarding
    // function are gone, and Function4 is back from 3 to 1.
    EXPECT_EQ(m_Instance->GetProvider().userData, nullptr);
    EXPECT_EQ(m_Instance->GetProvider().Function2(m_Instance, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(m_Instance->GetProvider().Function4(m_Instance, nullptr), 1);
}

TEST_F(XRMeshingTest, StopAndShutdownMarkThePendingRequestsCancelled)
{
    ASSERT_EQ(m_Instance->Start(), 0);
    auto* request = XRNew<XRMeshingSubsystem::Request>(__FILE__, __LINE__, kAllMeshAttributes);
    int output = 0;
    request->output = &output;
    m_Instance->GetPendingRequests().insert(XRTrackableId{1, 2}, request);
    // Stop marks the request but leaves it in the pending map, which is why Shutdown finds it
    // again below.
    m_Instance->Stop();
    EXPECT_EQ(request->status, XRMeshingSubsystem::kRequestCancelled);
    // The output pointer refers to the caller's variable. Clearing it keeps a late completion from
    // writing there once the request is cancelled.
    EXPECT_EQ(request->output, nullptr);
    // Puts the status back so that the next check proves Shutdown marks the request itself and
    // does not just see what Stop left.
    request->status = 0;
    m_Instance->Shutdown();
    EXPECT_EQ(request->status, XRMeshingSubsystem::kRequestCancelled);
    // The request is taken out of the map before it goes to the pool, so that it is not held in
    // both places when the instance is torn down.
    m_Instance->GetPendingRequests().erase(XRTrackableId{1, 2});
    m_Instance->ReturnToPool(request); // freed with the instance
}
} // namespace
} // namespace XRTests
