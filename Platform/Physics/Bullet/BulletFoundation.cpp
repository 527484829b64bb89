// The Bullet back end's foundation, physics object and materials. Bullet's
// own memory goes through the foundation's allocator callback while a
// foundation exists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Platform/Physics/Bullet/BulletBackEnd.h"
#include "Platform/Physics/Bullet/BulletInternal.h"

// Sets up the one foundation a process may have, sends Bullet's allocations to its callback and
// keeps the list of materials. Creating the foundation installs two hooks; from then on a Bullet
// request takes a block this thread reserved, if one fits, or else asks the callback. Both hooks
// reach the callback through gBulletAllocator, which also tells whether a foundation exists.
// Refused material values and gravity are reported through the foundation's error mask. The
// physics object refers to the foundation, so it has to be released first.
extern btScalar gDeactivationTime;

namespace PhysicsKit
{
namespace
{
const char kBulletFoundationFile[] = "Platform/Physics/Bullet/BulletFoundation.cpp";
constexpr size_t kKitAlignment = 16;
AllocatorCallback* gBulletAllocator = nullptr;

// Blocks asked for ahead of the Bullet call that needs them (see
// ReserveBulletBlocks), each handed to this thread's next request of its size.
struct ReservedBlock
{
    size_t size;
    void* block;
};
// A slot is empty when its block is null. The slots belong to one thread, so a reservation must be
// made, used and dropped on the same thread.
thread_local ReservedBlock tReserved[kMaxReservedBulletBlocks] = {};

void* TakeReservedBlock(size_t size)
{
    for (ReservedBlock& reserved : tReserved)
    {
        if (reserved.block && reserved.size == size)
        {
            void* const block = reserved.block;
            // Clearing the slot first keeps a second request from getting the same memory, and
            // DropBulletReservations from freeing it while in use.
            reserved = ReservedBlock{};
            return block;
        }
    }
    return nullptr;
}

// Every block starts with a 16-byte header holding the callback's own pointer,
// so that alignments wider than the callback's 16 bytes can be served too.
void* AllocateAligned(size_t size, int alignment)
{
    const size_t padding = std::max(static_cast<size_t>(alignment), kKitAlignment);
    char* block = static_cast<char*>(gBulletAllocator->Allocate(size + padding, "Bullet", kBulletFoundationFile, __LINE__));
    if (!block)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
    // Room for one pointer is skipped before rounding up, so the word just below the result lies
    // inside the block. With alignment 64 and a block at 0x1010, first is 0x1018 and the result
    // 0x1040, 48 bytes in. The mask works only for powers of two.
    char* aligned = reinterpret_cast<char*>((first + padding - 1) & ~static_cast<uintptr_t>(padding - 1));
    reinterpret_cast<void**>(aligned)[-1] = block;
    return aligned;
}

// A block reserved for a request of this size goes first.
void* AllocateForBullet(size_t size, int alignment)
{
    // Reserved blocks are aligned for 16 bytes only, so a request for a wider alignment skips
    // them.
    if (alignment <= static_cast<int>(kKitAlignment))
    {
        if (void* const reserved = TakeReservedBlock(size))
            return reserved;
    }
    return AllocateAligned(size, alignment);
}

void FreeForBullet(void* pointer)
{
    if (pointer)
        gBulletAllocator->Deallocate(static_cast<void**>(pointer)[-1]);
}
} // namespace

bool ReserveBulletBlocks(const size_t* sizes, size_t count)
{
    // Leftovers go first, as filling a slot that still holds a block would leak it.
    DropBulletReservations();
    for (size_t i = 0; i < count && i < kMaxReservedBulletBlocks; ++i)
    {
        void* const block = AllocateAligned(sizes[i], static_cast<int>(kKitAlignment));
        if (!block)
        {
            // All or nothing: when the second of two blocks fails, the first goes back to the
            // allocator.
            DropBulletReservations();
            return false;
        }
        tReserved[i] = ReservedBlock{sizes[i], block};
    }
    return true;
}

void DropBulletReservations()
{
    for (ReservedBlock& reserved : tReserved)
    {
        FreeForBullet(reserved.block);
        reserved = ReservedBlock{};
    }
}

BulletFoundation::BulletFoundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors)
{
    // The pointer is set before the hooks, which use it without a check.
    gBulletAllocator = &m_Allocator;
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(&AllocateForBullet, &FreeForBullet);
    gDeactivationTime = kBulletRestTimeBeforeSleep;
}

BulletFoundation::~BulletFoundation()
{
    // The defaults return before the pointer is cleared, so no request meets a null allocator.
    // Blocks from the hooks must be freed by now, as Bullet's default free does not know their
    // header.
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    gBulletAllocator = nullptr;
}

void BulletFoundation::Release()
{
    delete this;
}

void BulletFoundation::Report(int32_t code, const char* message, const char* file, int32_t line)
{
    if ((static_cast<uint32_t>(code) & m_ErrorMask) != 0)
        m_Errors.ReportError(code, message, file, line);
}

bool AcceptFinite(BulletFoundation& foundation, bool finite, const char* what)
{
    // The reported line is this one for every caller, so the text has to name the call. A refusal
    // silenced by the mask is still a refusal.
    if (!finite)
        foundation.Report(kErrorInvalidParameter, what, kBulletFoundationFile, __LINE__);
    return finite;
}

// A threshold of 0.005 gives sqrt(0.01) = 0.1; a negative one counts as 0.
float BulletSleepVelocityFromEnergy(float massNormalisedEnergy)
{
    // The kit compares the kinetic energy per unit mass, v²/2, with the
    // threshold; Bullet compares speeds. Both linear and angular speeds get
    // the speed at which v²/2 equals the threshold.
    return std::sqrt(2.0f * std::max(massNormalisedEnergy, 0.0f));
}

BulletMaterial::BulletMaterial(BulletPhysics& owner, float staticFriction, float dynamicFriction, float restitution)
    : m_Owner(owner), m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction), m_Restitution(restitution)
{
}

void BulletMaterial::SetStaticFriction(float friction)
{
    if (AcceptFinite(m_Owner.GetBulletFoundation(), std::isfinite(friction), "Material::SetStaticFriction: friction is not valid."))
        m_StaticFriction = friction;
}

void BulletMaterial::SetDynamicFriction(float friction)
{
    if (AcceptFinite(m_Owner.GetBulletFoundation(), std::isfinite(friction), "Material::SetDynamicFriction: friction is not valid."))
        m_DynamicFriction = friction;
}

void BulletMaterial::SetRestitution(float restitution)
{
    if (AcceptFinite(m_Owner.GetBulletFoundation(), std::isfinite(restitution), "Material::SetRestitution: restitution is not valid."))
        m_Restitution = restitution;
}

void BulletMaterial::Release()
{
    // BulletPhysics::Release loops until the list is empty and relies on this removal to end.
    m_Owner.ForgetMaterial(*this);
    delete this;
}

BulletPhysics::BulletPhysics(BulletFoundation& foundation, const TolerancesScale& scale) : m_Foundation(foundation), m_Scale(scale) {}

Material* BulletPhysics::CreateMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!AcceptFinite(m_Foundation, std::isfinite(staticFriction) && std::isfinite(dynamicFriction) && std::isfinite(restitution),
                      "Physics::CreateMaterial: a material value is not valid."))
        return nullptr;
    BulletMaterial* material = new BulletMaterial(*this, staticFriction, dynamicFriction, restitution);
    m_Materials.push_back(material);
    return material;
}

uint32_t BulletPhysics::GetMaterials(Material** buffer, uint32_t capacity) const
{
    const uint32_t count = std::min(capacity, static_cast<uint32_t>(m_Materials.size()));
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = m_Materials[i];
    return count;
}

void BulletPhysics::ForgetMaterial(BulletMaterial& material)
{
    m_Materials.erase(std::remove(m_Materials.begin(), m_Materials.end(), &material), m_Materials.end());
}

World* BulletPhysics::CreateWorld(const WorldDescriptor& descriptor)
{
    if (!AcceptFinite(m_Foundation, IsFinite(descriptor.gravity), "Physics::CreateWorld: gravity is not valid."))
        return nullptr;
    return BulletWorld::Create(*this, descriptor);
}

void BulletPhysics::Release()
{
    // Worlds and actors refer to this object but are not in its list, so their owners must release
    // them earlier.
    while (!m_Materials.empty())
        m_Materials.back()->Release();
    delete this;
}

Foundation* CreateBulletFoundation(AllocatorCallback& allocator, ErrorCallback& errors)
{
    // Bullet's allocator hooks are process-wide: one foundation at a time.
    if (gBulletAllocator)
    {
        // The caller's own callback is told directly; the existing foundation reports to another
        // one, through its mask.
        errors.ReportError(kErrorInvalidOperation, "Foundation: a foundation already exists.", kBulletFoundationFile, __LINE__);
        return nullptr;
    }
    return new BulletFoundation(allocator, errors);
}

Physics* CreateBulletPhysics(Foundation& foundation, const TolerancesScale& scale)
{
    // The cast is unchecked: the foundation must come from CreateBulletFoundation.
    return new BulletPhysics(static_cast<BulletFoundation&>(foundation), scale);
}
} // namespace PhysicsKit
