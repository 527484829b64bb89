// The bounds of a system's particles: empty, from live particles with the
// size margin, and procedural from speeds, lifetimes, the shape and the
// force.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemBoundsTests
{
using namespace ParticleSystemTestSupport;

// Adds nothing to the world fixture; it only gives these tests their own suite name.
class ParticleSystemBoundsTest : public ParticleWorldTest
{
};

TEST_F(ParticleSystemBoundsTest, BoundsByCase)
{
    struct Case
    {
        const char* name;
        // A std::function because several set-ups capture the helper lambdas by reference. The
        // table must therefore stay in the same scope as those helpers.
        std::function<void(ParticleSystem&)> setUp;
        Vector3f min, max;
    };
    // Gives particles at rest with a start size of 1. Velocities are cleared explicitly because
    // the stretched cases read them.
    auto addParticles = [](ParticleSystem& s, std::vector<Vector3f> positions) {
        ParticleSystemParticles& p = s.GetParticles();
        p.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = (&positions[i].x)[a];
                p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            }
            p.startSize[0][i] = 1.0f;
        }
    };
    // Mesh particles on a renderer whose mesh reaches (0.5, 1.5, 0.25).
    auto addRenderer = [](ParticleSystem& s, int32_t renderMode) {
        auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
        s.GetGameObject().AddComponentInternal(renderer);
        renderer->SetRenderMode(renderMode);
        // Set for every render mode, though only the stretched cases have expectations that use
        // them: 0.5 scales by speed, 2 by length.
        renderer->SetStretchScales(0.5f, 2.0f);
        return renderer;
    };
    auto meshParticles = [&](ParticleSystem& s, bool withMesh) {
        ParticleSystemRenderer* renderer = addRenderer(s, 4);
        if (withMesh)
        {
            Mesh* mesh = NewRegisteredObject<Mesh>();
            // The second vector is the half size, so the mesh is 1 by 3 by 0.5 units in full.
            mesh->SetBounds(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 1.5f, 0.25f)));
            renderer->SetMeshInstanceID(1, mesh->GetInstanceID());
        }
        addParticles(s, {{0.0f, 0.0f, 0.0f}});
    };
    // Margin for one unit of size on each side, just over half the diagonal of a unit square
    // (about 0.7071). The expectations scale it with the particle size.
    const float m = 0.71f; // start size 1
    const std::vector<Case> cases = {
        {"empty, local", [](ParticleSystem&) {}, {-0.00001f, -0.00001f, -0.00001f}, {0.00001f, 0.00001f, 0.00001f}},
        {"empty, world at the emitter",
         [](ParticleSystem& s) {
             s.GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
             // An empty system simulated in world space still has to report a tiny box where its
             // emitter is, not at the origin.
             s.GetState().localToWorld.SetTranslate(Vector3f(4.0f, 0.0f, 0.0f));
         },
         {4.0f - 0.00001f, -0.00001f, -0.00001f}, {4.0f + 0.00001f, 0.00001f, 0.00001f}},
        {"particles with their size",
         [&](ParticleSystem& s) { addParticles(s, {{1.0f, 2.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}}); },
         {-1.0f - m, -m, -m}, {1.0f + m, 2.0f + m, 3.0f + m}},
        {"world space scales the size",
         [&](ParticleSystem& s) {
             s.GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
             // The largest scale, 2, counts on all axes, giving 2 * 0.71 = 1.42 even along x and z
             // where the scale is 1.
             s.GetState().emitterScale = Vector3f(1.0f, 2.0f, 1.0f);
             addParticles(s, {{0.0f, 0.0f, 0.0f}});
         },
         {-2.0f * m, -2.0f * m, -2.0f * m}, {2.0f * m, 2.0f * m, 2.0f * m}},
        {"procedural along the start speed",
         [](ParticleSystem& s) {
             // No particle exists here. The box comes from 3 units a second for 2 s, which is 6
             // along z, and the two flags below select this procedural path.
             s.GetModules().shape.SetEnabled(false);
             s.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
             s.GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 3.0f);
             s.GetState().supportsProcedural = 1;
             s.GetState().invalidateProcedural = 0;
         },
         {-m, -m, -m}, {m, m, 6.0f + m}},
        // Without 3D sizes the largest mesh axis (2 * 1.5) counts on all.
        {"mesh particles take the mesh's reach", [&](ParticleSystem& s) { meshParticles(s, true); }, {-3.0f * m, -3.0f * m, -3.0f * m},
         {3.0f * m, 3.0f * m, 3.0f * m}},
        // With 3D sizes each axis: x 1 * 1, y 1 * 3, z 10 * 0.5.
        {"3D sized mesh particles per axis",
         [&](ParticleSystem& s) {
             // The products are 1, 3 and 5. The largest is used on all three axes, so the margin
             // is 5 * 0.71 = 3.55.
             s.GetModules().initial.size3D = true;
             s.GetModules().initial.startSizeY.Reset(kMinMaxCurveScalar, 1.0f);
             s.GetModules().initial.startSizeZ.Reset(kMinMaxCurveScalar, 10.0f);
             meshParticles(s, true);
         },
         {-5.0f * m, -5.0f * m, -5.0f * m}, {5.0f * m, 5.0f * m, 5.0f * m}},
        {"mesh particles without a mesh reach 1", [&](ParticleSystem& s) { meshParticles(s, false); }, {-m, -m, -m}, {m, m, m}},
        {"a stretched particle at rest has no tail",
         [&](ParticleSystem& s) {
             addRenderer(s, 1);
             // Zero velocity is the edge case: the tail formula divides by speed, so a resting
             // particle must keep its plain box.
             addParticles(s, {{1.0f, 0.0f, 0.0f}});
         },
         {1.0f - m, -m, -m}, {1.0f + m, m, m}},
        // Tail: v (2, 0, 0) times 0.5 + start size 1 * length 2 / |v| 2.
        {"a moving stretched particle trails back along its motion",
         [&](ParticleSystem& s) {
             addRenderer(s, 1);
             addParticles(s, {{1.0f, 0.0f, 0.0f}});
             ParticleSystemParticles& p = s.GetParticles();
             // The two velocities add up to 2 along x. The factor is 0.5 + 1 * 2 / 2 = 1.5, so the
             // tail is 3 long and reaches from 1 back to -2.
             p.velocity[0][0] = 1.5f;
             p.animatedVelocity[0][0] = 0.5f;
         },
         {-2.0f - m, -m, -m}, {1.0f + m, m, m}},
        // Pivot 0.5 of size 1 before the quad margin.
        {"the pivot widens the box",
         [&](ParticleSystem& s) {
             // The largest component by magnitude, 0.5, widens all axes on both sides; its sign
             // and the smaller 0.25 do not show in the result.
             addRenderer(s, 0)->SetPivot(Vector3f(0.0f, -0.5f, 0.25f));
             addParticles(s, {{0.0f, 0.0f, 0.0f}});
         },
         {-0.5f - m, -0.5f - m, -0.5f - m}, {0.5f + m, 0.5f + m, 0.5f + m}},
        // The head of a world-space trail, brought into the system's space.
        {"trail heads count",
         [&](ParticleSystem& s) {
             s.GetModules().trails.SetEnabled(true);
             s.GetModules().trails.worldSpace = true;
             // Moves world points down by 10, so the trail head at y = 14 ends up at 4 in the
             // system's space.
             s.GetState().worldToLocal.SetTranslate(Vector3f(0.0f, -10.0f, 0.0f));
             addParticles(s, {{0.0f, 0.0f, 0.0f}});
             ParticleSystemParticles& p = s.GetParticles();
             // The trail storage has to be switched on before a count or a point can be written to
             // it. The count of 1 is what makes the head a live point.
             p.SetUsesTrails(true);
             p.trails.Counts()[0] = 1;
             p.trails.At(0, p.trails.Heads()[0]) = ParticleTrailPoint{0.0f, 14.0f, 0.0f, 0.0f};
         },
         {-m, -m, -m}, {m, 4.0f + m, m}},
        // Force 2 along world x over 3 s reaches 9 along the turned emitter's -y.
        {"procedural with a force in world axes",
         [](ParticleSystem& s) {
             // With no shape and no start speed, the force alone moves the particles: half of 2 *
             // 3 * 3 is 9.
             s.GetModules().shape.SetEnabled(false);
             s.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 3.0f);
             s.GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
             ForceModule& force = s.GetModules().force;
             force.SetEnabled(true);
             force.m_InWorldSpace = true;
             force.m_X.Reset(kMinMaxCurveScalar, 2.0f);
             // The quarter turn maps world x to the emitter's -y. The offset must not appear in
             // the result, because the box is in the emitter's local space.
             PlaceParticleEmitter(s.GetState(), QuarterTurnAboutZ(), Vector3f(4.0f, 1.0f, 0.0f));
             s.GetState().supportsProcedural = 1;
             s.GetState().invalidateProcedural = 0;
         },
         {-m, -9.0f - m, -m}, {m, m, m}},
        // Speed 3 over 2 s, stretched by 3 * (0.5 + 2 * 1 / 3) = 3.5.
        {"procedural stretched billboards grow by their stretch",
         [&](ParticleSystem& s) {
             // The stretch of 3.5 widens every side, while the 6 units of travel count only
             // towards +z: 6 + 3.5 = 9.5 before the margin.
             addRenderer(s, 1);
             s.GetModules().shape.SetEnabled(false);
             s.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
             s.GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 3.0f);
             s.GetState().supportsProcedural = 1;
             s.GetState().invalidateProcedural = 0;
         },
         {-3.5f - m, -3.5f - m, -3.5f - m}, {3.5f + m, 3.5f + m, 9.5f + m}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new system for each case, so no module setting or renderer carries over.
        ParticleSystem* system = NewSystem();
        // These defaults come before the case's own set-up, which may override them; after it they
        // would undo the procedural cases.
        system->GetModules().initial.startSize.Reset(kMinMaxCurveScalar, 1.0f);
        system->GetState().supportsProcedural = 0; // bounds from the particles unless a case says otherwise
        c.setUp(*system);
        UpdateParticleSystemBounds(*system);
        const ParticleSystemState& state = system->GetState();
        for (int a = 0; a < 3; ++a)
        {
            // The tolerance is a tenth of the empty box's half size, so a box collapsed to zero
            // would still fail. Indexing from x walks the three components.
            EXPECT_NEAR((&state.boundsMin.x)[a], (&c.min.x)[a], 1e-6f) << a;
            EXPECT_NEAR((&state.boundsMax.x)[a], (&c.max.x)[a], 1e-6f) << a;
        }
    }
}
} // namespace ParticleSystemBoundsTests
