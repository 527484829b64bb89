/*
 * Works out the order in which a system's particles are drawn, leaving the particle arrays as they
 * are and sorting entries of index and key in the scratch buffer. SortParticles builds the keys
 * from distance, view depth or remaining lifetime, then calls one of the two public sorts. Both
 * run the same IntroSort with a different Order, which compares the raw bits of the keys, so the
 * keys of one run must not mix signs.
 */
#include "Modules/ParticleSystem/ParticleSystemSort.h"
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cmath>
#include <utility>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/LineTransformUpdate.h"

namespace
{
constexpr size_t kInsertionSortEntries = 31;

// As unsigned bits, the negative key further from 0 is the larger one: -4 is 0xC0800000 and -1 is
// 0xBF800000. Descending order therefore puts -4 first.
uint32_t KeyBits(const ParticleSortEntry& entry)
{
    return std::bit_cast<uint32_t>(entry.key);
}

struct Descending
{
    static bool Before(const ParticleSortEntry& a, const ParticleSortEntry& b) { return KeyBits(a) > KeyBits(b); }
};

struct Ascending
{
    static bool Before(const ParticleSortEntry& a, const ParticleSortEntry& b) { return KeyBits(a) < KeyBits(b); }
};

// The three entries in the sort's order, by compare and swap.
template <class Order>
void SortThree(ParticleSortEntry& a, ParticleSortEntry& b, ParticleSortEntry& c)
{
    if (Order::Before(b, a))
        std::swap(a, b);
    if (Order::Before(c, b))
        std::swap(b, c);
    if (Order::Before(b, a))
        std::swap(a, b);
}

// Moves the range's pivot to its last entry.
template <class Order>
void ChoosePivot(ParticleSortEntry* first, size_t count)
{
    const size_t h = count - 1;
    if (h <= 64)
    {
        SortThree<Order>(first[0], first[h / 2], first[h]);
    }
    else
    {
        // A median of three medians. With 81 entries h is 80 and eighth is 10: the triples at 0,
        // 10, 20, at 30, 40, 50 and at 60, 70, 80 leave their medians at 10, 40 and 70, and the
        // last call brings the middle one to 40.
        const size_t eighth = h / 8;
        SortThree<Order>(first[0], first[eighth], first[2 * eighth]);
        SortThree<Order>(first[h / 2 - eighth], first[h / 2], first[h / 2 + eighth]);
        SortThree<Order>(first[h - 2 * eighth], first[h - eighth], first[h]);
        SortThree<Order>(first[eighth], first[h / 2], first[h - eighth]);
    }
    std::swap(first[h / 2], first[h]);
}

template <class Order>
void InsertionSort(ParticleSortEntry* first, ParticleSortEntry* end)
{
    for (ParticleSortEntry* i = first + 1; i < end; ++i)
    {
        const ParticleSortEntry moving = *i;
        ParticleSortEntry* j = i;
        for (; j > first && Order::Before(moving, j[-1]); --j)
            *j = j[-1];
        *j = moving;
    }
}

template <class Order>
void HeapSort(ParticleSortEntry* first, ParticleSortEntry* end)
{
    // A heap whose top comes last in the order, so popping fills from the end.
    auto heapOrder = [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return Order::Before(a, b); };
    std::make_heap(first, end, heapOrder);
    std::sort_heap(first, end, heapOrder);
}

template <class Order>
void IntroSort(ParticleSortEntry* first, ParticleSortEntry* end, size_t budget)
{
    size_t count = static_cast<size_t>(end - first);
    while (count > kInsertionSortEntries && budget > 0)
    {
        ChoosePivot<Order>(first, count);
        const ptrdiff_t last = static_cast<ptrdiff_t>(count) - 1;
        const ParticleSortEntry pivot = first[last];
        // The pivot's median choice leaves an entry not after it at 0, which stops j.
        ptrdiff_t i = 0;
        ptrdiff_t j = last - 1;
        for (;;)
        {
            while (Order::Before(first[i], pivot))
                ++i;
            // The pivot at last stops i, and the j > 0 test keeps j inside the range. Both scans
            // stop on equal keys, so a range of equal keys still splits near its middle.
            while (j > 0 && Order::Before(pivot, first[j]))
                --j;
            if (i >= j)
                break;
            std::swap(first[i], first[j]);
            ++i;
            --j;
        }
        std::swap(first[i], first[last]);
        ParticleSortEntry* const leftEnd = first + i;
        ParticleSortEntry* const rightFirst = leftEnd + 1;
        // Recursing into the shorter side and looping on the longer one keeps the recursion depth
        // logarithmic in the count.
        const size_t leftCount = static_cast<size_t>(leftEnd - first);
        const size_t rightCount = static_cast<size_t>(end - rightFirst);
        if (leftCount < rightCount)
        {
            IntroSort<Order>(first, leftEnd, leftCount);
            first = rightFirst;
        }
        else
        {
            IntroSort<Order>(rightFirst, end, rightCount);
            end = leftEnd;
        }
        count = static_cast<size_t>(end - first);
        // About three quarters stay: 100 becomes 75. At 0 the loop ends, and a range still longer
        // than 31 goes to HeapSort.
        budget = budget / 2 + budget / 4;
    }
    if (count > kInsertionSortEntries)
        HeapSort<Order>(first, end);
    else if (count >= 2)
        InsertionSort<Order>(first, end);
}

// Where the view is in the simulation space: through the inverse of the
// simulation axes in view space.
Vector3f ViewPositionInSimulation(const ParticleGeometryView& view, Matrix4x4f& simulationToView)
{
    MultiplyMatrices3x4(view.m_WorldToView, view.m_SimulationToWorld, simulationToView);
    const Matrix4x4f inverse = InverseLinearPart(simulationToView);
    // Solves for the point the matrix takes to the origin: with a scale of 2 and a translation of
    // (0, 0, -10) the eye is at (0, 0, 5).
    return inverse.MultiplyVector3(-simulationToView.GetPosition());
}
} // namespace

void ParticleSortDescending(ParticleSortEntry* first, ParticleSortEntry* end, size_t budget)
{
    if (first && end > first)
        IntroSort<Descending>(first, end, budget);
}

void ParticleSortAscending(ParticleSortEntry* first, ParticleSortEntry* end, size_t budget)
{
    if (first && end > first)
        IntroSort<Ascending>(first, end, budget);
}

void ParticleSystemRenderer::SortParticles(const ParticleGeometryView& view, const ParticleSystemParticles& p, uint16_t sortMode,
                                           ParticleGeometryScratch& scratch)
{
    ParticleSortEntry* entries = scratch.m_SortEntries;
    const uint32_t n = p.count > 0 ? static_cast<uint32_t>(p.count) : 0u;
    if (!entries || n == 0)
        return;
    if (sortMode == kParticleSortModeDistance)
    {
        Matrix4x4f simulationToView;
        const Vector3f eye = ViewPositionInSimulation(view, simulationToView);
        if ((view.m_Flags & kGeometryFlagOrthographic) == 0)
        {
            // Squared distances are enough for ordering. Negated, distances 1 and 2 give -1 and
            // -4, and the descending bit order puts the farther particle first.
            for (uint32_t i = 0; i < n; ++i)
            {
                const Vector3f d(p.position[0][i] - eye.x, p.position[1][i] - eye.y, p.position[2][i] - eye.z);
                entries[i] = ParticleSortEntry{i, -SqrMagnitude(d)};
            }
        }
        else
        {
            // The view's depth axis in simulation space: the depth row of the
            // simulation-to-view matrix.
            Vector3f axis(simulationToView.Get(2, 0), simulationToView.Get(2, 1), simulationToView.Get(2, 2));
            const float squared = SqrMagnitude(axis);
            axis = squared > 1e-30f ? axis / std::sqrt(squared) : Vector3f(0.0f, 0.0f, 1.0f);
            // With the near plane at 0.3, a particle 5 units ahead gets -5 + 0.3 = -4.7. Clamping
            // just below 0 in the loop keeps the keys negative, as the bit comparison needs.
            const float base = view.m_NearPlane - Dot(axis, eye);
            for (uint32_t i = 0; i < n; ++i)
            {
                const float depth = base + axis.x * p.position[0][i] + axis.y * p.position[1][i] + axis.z * p.position[2][i];
                entries[i] = ParticleSortEntry{i, std::min(depth, -0.000001f)};
            }
        }
    }
    else
    {
        // A hundred times the remaining lifetime: at 25 percent of 4 seconds it is 75 / 0.25 =
        // 300. An age just above 100 is clamped to 0, so it does not give a negative key.
        for (uint32_t i = 0; i < n; ++i)
            entries[i] = ParticleSortEntry{i, std::max(100.0f - p.agePercent[i], 0.0f) / p.invStartLifetime[i]};
    }
    if (sortMode == kParticleSortModeYoungestInFront)
        ParticleSortAscending(entries, entries + n, n);
    else
        ParticleSortDescending(entries, entries + n, n);
    // Fills the last group of four with copies of the final entry: 5 particles also write entries
    // 5 to 7, so the buffer needs room up to a multiple of four.
    for (uint32_t i = n; (i & 3u) != 0; ++i)
        entries[i] = entries[i - 1];
}
