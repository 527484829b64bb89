/*
 * Builds the strip vertices of particle trails and ribbons. PrepareTrailGeometryJob records the
 * matrices and the particle and module pointers, and GenerateTrailGeometry later works from that
 * record, so the particles must outlive it. Ribbons join different particles in order of age,
 * while trails join the stored points of a single particle. Both build a point array and pass it
 * to WriteTrailLine, which writes through one TrailStrip that tracks the output position and its
 * limit. Lines follow one another in a single strip, so a line of m points must come to 2m + 2
 * vertices to stay in step with the reservation.
 */
#include "Modules/ParticleSystem/ParticleTrailGeometry.h"
#include "Modules/ParticleSystem/ParticleScopedTempArray.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemRendererGeometry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/LineBuilder.h"

// The helpers in a named namespace of their own: batched units put this
// file beside others.
namespace ParticleTrailGeometryDetail
{
namespace
{
// Three separate constants let one particle seed give different randoms for width, trail colour
// and lifetime colour, while the same seed repeats them on every call.
constexpr uint32_t kTrailWidthRandomSeed = static_cast<uint32_t>(-19123109);
constexpr uint32_t kTrailColorRandomSeed = 0x6CF2AC20u;
constexpr uint32_t kTrailLifetimeColorRandomSeed = 0x591BC05Cu;
constexpr ColorRGBA kWhite(255, 255, 255, 255);

ColorRGBA FromBits(uint32_t u)
{
    ColorRGBA c;
    // Copies the bytes in memory order, so the packed colour must have the same byte layout as
    // ColorRGBA.
    std::memcpy(&c, &u, 4);
    return c;
}

// Channel by channel (a x (b + 1)) >> 8.
ColorRGBA MultiplyColorBytes(ColorRGBA a, ColorRGBA b)
{
    // Adding 1 to y makes 255 neutral: 200 x 256 >> 8 is 200, where a plain product would give
    // 199. 128 by 128 gives 64.
    auto product = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((uint32_t(x) * (uint32_t(y) + 1)) >> 8); };
    return ColorRGBA(product(a.r, b.r), product(a.g, b.g), product(a.b, b.b), product(a.a, b.a));
}

// The strip's vertices, never past the reserved range.
class TrailStrip
{
public:
    TrailStrip(void* output, uint32_t reserved, uint32_t stride, const Matrix4x4f& lineToWorld)
        : m_At(static_cast<uint8_t*>(output)), m_End(m_At + size_t(reserved) * stride), m_Stride(stride), m_LineToWorld(lineToWorld)
    {
    }
    void Vertex(const Vector3f& viewPoint, ColorRGBA color, float u, float v, float sideX, float sideY)
    {
        // Drops a vertex that no longer fits whole, so too small a reservation cuts the strip
        // short instead of overrunning the output.
        if (size_t(m_End - m_At) < m_Stride)
            return;
        // The stride also selects the vertex format. The lit writer takes the side vector before
        // v, so the two argument lists are not interchangeable.
        m_At = m_Stride == kLineLitVertexStride ? LineBuilder::WriteLitVertex(m_At, m_LineToWorld, viewPoint, color, u, sideX, sideY, v)
                                                : LineBuilder::WriteVertex(m_At, m_LineToWorld, viewPoint, color, u, v);
    }
    // At the view position, white, u = v = 0, no tangent.
    void Fillers(uint32_t count)
    {
        // The vertices all coincide, so triangles among them have no area; they only use up
        // reserved vertices.
        for (uint32_t k = 0; k < count; ++k)
            Vertex(Vector3f(0, 0, 0), kWhite, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Zeros over what is left of the range.
    void ZeroRest()
    {
        std::memset(m_At, 0, size_t(m_End - m_At));
        // With the position at the end, a later Vertex call writes nothing and a second ZeroRest
        // clears nothing.
        m_At = m_End;
    }

private:
    // Must stay declared before m_End, whose initializer reads it, as members are initialized in
    // declaration order.
    uint8_t* m_At;
    uint8_t* m_End;
    uint32_t m_Stride;
    Matrix4x4f m_LineToWorld;
};

// One line of m >= 2 points; attributes(i) gives point i's attributes.
template <class Attributes>
void WriteTrailLine(TrailStrip& strip, const TrailGeometryJob& record, const TrailModule& trails, const Vector3f* points, int32_t m,
                    Attributes&& attributes)
{
    LineBuilder::Line line;
    float total = 0.0f;
    LineBuilder::PreparePoints(line, total, record.m_ToLineSpace, points, m);
    // The attributes are looked up by point index, so a line that comes back with another number
    // of points is skipped, as the indices would no longer match.
    if (line.count != m)
        return;
    // A line whose points coincide has no length to stretch or tile along.
    const float inverseTotal = total > 0.0f ? 1.0f / total : 0.0f;
    // Needs m >= 2, since a single point would divide by zero.
    const float inverseSegments = 1.0f / float(m - 1);
    float along = 0.0f;
    for (int32_t i = 0; i < m; ++i)
    {
        along += line.distance[i];
        float s = 0.0f, u = 0.0f;
        // s is the place along the trail for the curves and u the texture coordinate. For the
        // middle of three points, with along at 1 and a total of 4, the default gives s = u =
        // 0.25, case 1 gives s = 0.25 and u = 1, case 2 gives s = u = 0.5, and case 3 gives s =
        // 0.5 and u = 1.
        switch (trails.textureMode)
        {
        case 1:
            s = along * inverseTotal;
            u = along;
            break;
        case 2:
            s = u = float(i) * inverseSegments;
            break;
        case 3:
            s = float(i) * inverseSegments;
            u = float(i);
            break;
        default:
            s = u = along * inverseTotal;
            break;
        }
        // Rounding in the running sum can carry s slightly past 1, so it is clamped before the
        // curve and gradient are evaluated.
        const float t = std::clamp(s, 0.0f, 1.0f);
        const TrailParticleAttributes a = attributes(i);
        // Half the width, because each point is pushed out to both sides of the centre line.
        const float w = 0.5f * EvaluateModuleCurve(trails.widthOverTrail, t, a.widthRandom) * a.width;
        const ColorRGBA color = MultiplyColorBytes(FromBits(trails.colorOverTrail.EvaluateColor32(t, a.colorRandom)), a.color);
        const Vector3f p(line.x[i], line.y[i], line.z[i]);
        // Point i uses the side vector stored at i + 1; the last point has no successor and uses
        // its own.
        const int32_t next = std::min(i + 1, m - 1);
        const float dx = line.sideX[next], dy = line.sideY[next];
        const Vector3f d(dx * w, dy * w, 0.0f);
        // Inner points write two vertices and each end writes three. The doubled outer vertices
        // give triangles of no area, which separate this line from its neighbours in the strip.
        // Three points write 3 + 2 + 3 = 8 vertices.
        if (i > 0 && i < m - 1)
        {
            const Vector3f j(line.jointX[i] * w, line.jointY[i] * w, 0.0f);
            strip.Vertex(p - j, color, u, 1.0f, dx, dy);
            strip.Vertex(p + j, color, u, 0.0f, dx, dy);
        }
        else if (i == 0)
        {
            strip.Vertex(p + d, color, u, 1.0f, dx, dy);
            strip.Vertex(p + d, color, u, 1.0f, dx, dy);
            strip.Vertex(p - d, color, u, 0.0f, dx, dy);
        }
        else
        {
            strip.Vertex(p + d, color, u, 1.0f, dx, dy);
            strip.Vertex(p - d, color, u, 0.0f, dx, dy);
            strip.Vertex(p - d, color, u, 0.0f, dx, dy);
        }
    }
}

Vector3f ParticlePosition(const ParticleSystemParticles& p, uint32_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

void WriteRibbons(TrailStrip& strip, const TrailGeometryJob& record, const TrailModule& trails, const ParticleSystemParticles& particles,
                  uint32_t n, const ColorRGBA* colors, float h)
{
    ParticleScopedTempArray<TrailSortEntry> entries(n);
    // The array is also checked for being empty, since the loop below reads it for every particle.
    const bool split = trails.splitSubEmitterRibbons && particles.usesRibbonSplitId && !particles.ribbonSplitId.empty();
    for (uint32_t i = 0; i < n; ++i)
        entries.Get()[i] = TrailSortEntry{i, particles.agePercent[i] / particles.invStartLifetime[i], split ? particles.ribbonSplitId[i] : 0u};
    TrailSortDescending(entries.Get(), entries.Get() + n);
    const TrailSortEntry* sorted = entries.Get();

    // At least 1, because k is the step of the loops below and a step of 0 would never end them.
    const uint32_t k = static_cast<uint32_t>(std::max(trails.ribbonCount, 1));
    // The reservation counts the ribbons that have particles.
    const uint32_t ribbons = std::min(k, n);
    const bool attach = trails.attachRibbonsToTransform;
    // One more than the particles, for the point added when ribbons are attached.
    ParticleScopedTempArray<Vector3f> points(n + 1);
    for (uint32_t r = 0; r < ribbons; ++r)
    {
        // Ribbon r takes every k-th sorted particle: with k = 2 and five particles, ribbon 0 gets
        // 0, 2 and 4 and ribbon 1 gets 1 and 3. When splitting, a change of group ends the line
        // and the next one starts at the particle that differed.
        for (uint32_t start = r; start < n;)
        {
            uint32_t m = 0;
            uint32_t next = start;
            do
            {
                points.Get()[m++] = ParticlePosition(particles, sorted[next].index);
                next += k;
            } while (next < n && (!split || sorted[next].group == sorted[next - k].group));
            // Taken before the extra point is added, as that point has no particle of its own.
            const uint32_t particlePoints = m;
            if (attach)
                points.Get()[m++] = Vector3f(0, 0, 0);
            if (m < 2)
            {
                // A lone particle makes no line but still writes 2 x 1 + 2 = 4 vertices, as many
                // as a line of one point would count for.
                strip.Fillers(2 * m + 2);
            }
            else
            {
                WriteTrailLine(strip, record, trails, points.Get(), static_cast<int32_t>(m), [&](int32_t i) {
                    // Maps a point back to its sorted particle. The clamp gives the attached point
                    // the attributes of the last particle, the youngest of the line.
                    const uint32_t at = start + k * std::min<uint32_t>(static_cast<uint32_t>(i), particlePoints - 1);
                    TrailParticleAttributes a;
                    ComputeTrailParticleAttributes(a, particles, sorted[at].index, record, colors, h);
                    return a;
                });
            }
            start = next;
        }
    }
    if (split)
        strip.ZeroRest();
}

void WriteParticleTrails(TrailStrip& strip, const TrailGeometryJob& record, const TrailModule& trails, const ParticleSystemParticles& particles,
                         uint32_t n, const ColorRGBA* colors, float h)
{
    if (!particles.usesTrails)
        return;
    const ParticleTrails& rings = particles.trails;
    const dynamic_array<uint64_t>& counts = rings.Counts();
    const uint64_t capacity = rings.GetPointsPerParticle();
    // Room for a full ring plus the particle's current position.
    ParticleScopedTempArray<Vector3f> points(static_cast<size_t>(capacity) + 1);
    // Stops at the smallest of the three sizes, since p indexes the particles, the counts and the
    // rings alike.
    for (uint32_t p = 0; p < n && p < counts.size() && p < rings.GetCapacity(); ++p)
    {
        // Limits the count to what the ring and the points array can hold.
        const uint64_t t = std::min(counts[p], capacity);
        if (t == 0)
            continue;
        Vector3f* out = points.Get();
        // Newest first behind the particle; logical entry 0 is the oldest.
        for (uint64_t j = 0; j < t; ++j)
        {
            // With t = 3, logical entry 2 goes to out[1] and logical entry 0 to out[3], leaving
            // out[0] for the particle.
            const ParticleTrailPoint& q = rings.Logical(p, t - 1 - j);
            out[1 + j] = Vector3f(q.x, q.y, q.z);
        }
        out[0] = ParticlePosition(particles, p);
        // The line is in world space here, so the particle's position must be brought there too.
        // Past 100 percent age it takes the newest stored point instead, which gives the first
        // segment no length.
        if (record.m_TransformPoints)
            out[0] = particles.agePercent[p] > 100.0f ? out[1] : record.m_EmitterToWorld.MultiplyPoint3(out[0]);
        if (t >= 2)
        {
            // The oldest point moves towards the next one as it outlives the trail.
            const float life = trails.GetTrailLifetime(particles, p);
            const float t0 = rings.Logical(p, 0).w;
            const float t1 = rings.Logical(p, 1).w;
            // The trail time before which points have expired. With a trailTime of 10 and a life
            // of 2 it is 8; stored times of 7.5 and 8.5 then give f = 0.5, so the tail shortens
            // smoothly instead of a whole segment at a time.
            const float expired = trails.trailTime - life;
            // Equal times would divide by zero, so the oldest point then either stays or moves
            // fully onto the next.
            const float f = t1 > t0 ? std::clamp((expired - t0) / (t1 - t0), 0.0f, 1.0f) : (expired > t0 ? 1.0f : 0.0f);
            Vector3f& oldest = out[t];
            oldest = oldest + (out[t - 1] - oldest) * f;
        }
        // Computed once, because all the points of a trail belong to the same particle, unlike
        // those of a ribbon.
        TrailParticleAttributes a;
        ComputeTrailParticleAttributes(a, particles, p, record, colors, h);
        WriteTrailLine(strip, record, trails, out, static_cast<int32_t>(t + 1), [&a](int32_t) { return a; });
    }
}
} // namespace
} // namespace ParticleTrailGeometryDetail

void PrepareTrailGeometryJob(TrailGeometryJob& record, ParticleSystem* system, const ParticleSystemRenderer* renderer,
                             const ParticleSystemGeometryJob& geometry, bool)
{
    if (!system || !renderer)
    {
        // The null pointer makes GenerateTrailGeometry return before it uses the rest of the
        // record, which is left as it was.
        record.m_Particles = nullptr;
        return;
    }
    ParticleSystemParticles& particles = system->GetParticles();
    record.m_Particles = &particles;
    record.m_MemLabel = particles.label;
    record.m_Modules = particles.moduleBlock;
    record.m_MeshMode = renderer->GetRenderMode() == kParticleRenderModeMesh;
    const ParticleSystemState& state = system->GetState();
    record.m_EmitterScale = state.emitterScale;
    record.m_EmitterToWorld = state.localToWorld;
    const TrailModule& trails = system->GetModules().trails;
    const ParticleGeometryView& view = geometry.m_View;
    const bool worldSimulation = system->GetReadOnlyState().moveWithTransform == kParticleSimulationWorld;
    // True only when trails are kept in world space while the particles are simulated in another.
    // The points then need only the view matrix; otherwise they pass from simulation to world to
    // view.
    record.m_TransformPoints = trails.worldSpace && trails.mode == 0 && !worldSimulation;
    if (record.m_TransformPoints)
        record.m_ToLineSpace = view.m_WorldToView;
    else
        MultiplyMatrices3x4(view.m_WorldToView, view.m_SimulationToWorld, record.m_ToLineSpace);
    record.m_LineToWorld = view.m_ViewToWorld;
    // Forces the last row to 0, 0, 0, 1, so the matrix is affine whatever the view matrix held
    // there.
    for (int column = 0; column < 3; ++column)
        record.m_LineToWorld.Get(3, column) = 0.0f;
    record.m_LineToWorld.Get(3, 3) = 1.0f;
}

void ComputeTrailParticleAttributes(TrailParticleAttributes& a, const ParticleSystemParticles& p, uint32_t i, const TrailGeometryJob& record,
                                    const ColorRGBA* renderColors, float widthScale)
{
    using namespace ParticleTrailGeometryDetail;
    // Dereferenced without a check, so callers must pass a record with modules and an index below
    // the particle count.
    const TrailModule& trails = record.m_Modules->trails;
    float width = widthScale;
    if (trails.sizeAffectsWidth)
    {
        const ParticleSystemParticles::Channel* sizes = ParticleSizesWrittenByModules(p, *record.m_Modules) ? p.size : p.startSize;
        float size = sizes[0][i];
        if (p.uses3DSize && !sizes[1].empty() && !sizes[2].empty())
        {
            const float x = sizes[0][i], y = sizes[1][i], z = sizes[2][i];
            // Reduces a 3D size to one width: sizes 2, 4 and 8 give 4 for a mesh, the cube root of
            // 64, while other modes ignore z and take the square root of x times y. The absolute
            // value keeps a negative size from making the root NaN.
            size = record.m_MeshMode ? std::cbrt(std::fabs(x * y * z)) : std::sqrt(std::fabs(x * y));
        }
        width *= size;
    }
    a.width = width;
    const uint32_t seed = p.randomSeed[i];
    a.widthRandom = RandomFromSeed(seed, kTrailWidthRandomSeed);
    a.colorRandom = RandomFromSeed(seed, kTrailColorRandomSeed);
    // White leaves the tint unchanged in MultiplyColorBytes, so it serves when no particle colour
    // is inherited.
    const ColorRGBA base = trails.inheritParticleColor && renderColors ? renderColors[i] : kWhite;
    const float inverse = p.invStartLifetime[i];
    // A zero start lifetime would make the inverse infinite; such a particle uses the start of the
    // gradient.
    const float age = std::isfinite(inverse) ? std::clamp(p.agePercent[i] * 0.01f, 0.0f, 1.0f) : 0.0f;
    const uint32_t tint = trails.colorOverLifetime.EvaluateColor32(age, RandomFromSeed(seed, kTrailLifetimeColorRandomSeed));
    a.color = MultiplyColorBytes(base, FromBits(tint));
}

void TrailSortDescending(TrailSortEntry* first, TrailSortEntry* last)
{
    // The group fills the high half of the key, so groups stay together and age decides only
    // within one. Bits of non-negative floats order as the floats do, and comparing integers keeps
    // the ordering valid for std::sort even with a NaN age. Equal keys may end up in any order.
    auto key = [](const TrailSortEntry& e) {
        uint32_t bits;
        std::memcpy(&bits, &e.age, 4);
        return (uint64_t(e.group) << 32) | bits;
    };
    std::sort(first, last, [&key](const TrailSortEntry& a, const TrailSortEntry& b) { return key(a) > key(b); });
}

void GenerateTrailGeometry(const TrailGeometryJob& record, void* output, uint32_t reserved)
{
    using namespace ParticleTrailGeometryDetail;
    // Returns with the output untouched, not zeroed, when anything is missing.
    if (!record.m_Particles || !record.m_Modules || !output || reserved == 0)
        return;
    const ParticleSystemParticles& particles = *record.m_Particles;
    const ParticleSystemModules& modules = *record.m_Modules;
    const TrailModule& trails = modules.trails;
    // The reservation must have been made for the same stride, as the byte limit is reserved x
    // stride.
    const uint32_t stride = trails.generateLightingData ? kLineLitVertexStride : kLineVertexStride;
    TrailStrip strip(output, reserved, stride, record.m_LineToWorld);
    const uint32_t n = particles.count > 0 ? static_cast<uint32_t>(particles.count) : 0u;
    if (n > 0)
    {
        // Rounded up to whole groups of four, so 5 particles get room for 8 colours.
        ParticleScopedTempArray<ColorRGBA> colors((n + 3) & ~3u);
        // The array stays unfilled when colours are not inherited, which is why the calls below
        // then pass null.
        if (trails.inheritParticleColor)
            ParticleSystem::ComputeRenderColors(modules, particles, colors.Get(), false, 0);
        const Vector3f& s = record.m_EmitterScale;
        // One scale for the width, the cube root of the volume: 1, 2 and 4 give 2. The absolute
        // value keeps a mirrored emitter from turning the width negative.
        const float h = std::cbrt(std::fabs(s.x * s.y * s.z));
        if (trails.mode != 0)
            WriteRibbons(strip, record, trails, particles, n, trails.inheritParticleColor ? colors.Get() : nullptr, h);
        else
            WriteParticleTrails(strip, record, trails, particles, n, trails.inheritParticleColor ? colors.Get() : nullptr, h);
    }
    // Whatever the lines left of the reservation draws nothing.
    strip.ZeroRest();
}
