/*
 * A probe device takes the place of the null device and copies vertex and index data out of the
 * buffers at each draw, then passes the call on to its base. A scoped helper installs the probe
 * and puts the null device back, and the fixture builds the object world and a script mapper
 * around it. Tests read the captured draws through the fixture's Draws(). The probe goes away
 * last, after the objects that may still use the device.
 */
#pragma once
// The world of GUI texture tests: a null device that keeps the vertices and
// 16-bit indices every draw read from its chunk, and a script mapper that
// finds the shaders the tests make by name.
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/GUITextureVertices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

class GUIDrawProbeDevice : public GfxDeviceNull
{
public:
    struct Draw
    {
        std::vector<GUITextureVertex> vertices;
        std::vector<uint16_t> indices;
    };

    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        Draw draw;
        const uint8_t* vertexBytes = streamCount > 0 ? GetBufferBytes(vertexStreams[0]) : nullptr;
        // A draw with another vertex layout, or without readable vertex bytes, is still recorded,
        // but empty. The number of draws therefore equals the number of calls.
        if (rangeCount > 0 && vertexBytes && strides[0] == int32_t(sizeof(GUITextureVertex)))
        {
            // Only the first range is captured; further ranges of the same call leave no trace in
            // the record.
            const DrawBuffersRange& range = ranges[0];
            // Indexed ranges give their start in baseVertex, the others in firstVertex. The
            // indices are kept as stored.
            const uint32_t first = range.indexCount ? range.baseVertex : range.firstVertex;
            draw.vertices.resize(range.vertexCount);
            std::memcpy(draw.vertices.data(), vertexBytes + size_t(first) * sizeof(GUITextureVertex), range.vertexCount * sizeof(GUITextureVertex));
            const uint8_t* indexBytes = indexBuffer ? GetBufferBytes(indexBuffer) : nullptr;
            if (indexBytes && indexSize == 2 && range.indexCount)
            {
                draw.indices.resize(range.indexCount);
                // firstIndexByte is already an offset in bytes, so it is not scaled: the seventh
                // 16-bit index sits at byte 12.
                std::memcpy(draw.indices.data(), indexBytes + range.firstIndexByte, range.indexCount * sizeof(uint16_t));
            }
        }
        draws.push_back(draw);
        GfxDeviceNull::DrawBuffers(indexBuffer, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
    }

    std::vector<Draw> draws;
};

class ScopedGUIDrawProbe
{
public:
    ScopedGUIDrawProbe()
    {
        SetRealGfxDevice(&m_Probe);
        SetGfxDevice(&m_Probe);
    }
    ~ScopedGUIDrawProbe()
    {
        // Runs before the members are destroyed, so neither device pointer is left on the probe.
        SetRealGfxDevice(&m_Scope.Device());
        SetGfxDevice(&m_Scope.Device());
    }
    ScopedGUIDrawProbe(const ScopedGUIDrawProbe&) = delete;
    ScopedGUIDrawProbe& operator=(const ScopedGUIDrawProbe&) = delete;

    GUIDrawProbeDevice& Device() { return m_Probe; }

private:
    // Must stay declared before the probe: it is then built first and destroyed last, and its
    // device still exists when the destructor hands it back.
    ScopedNullGfxDevice m_Scope;
    GUIDrawProbeDevice m_Probe;
};

class GUITextureWorldTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        InitGameManagerTypes();
        SetManagerAtIndex(kManagerScriptMapper, NewRegisteredObject<ScriptMapper>());
        m_Probe = std::make_unique<ScopedGUIDrawProbe>();
    }
    void TearDown() override
    {
        // Cleared before the base class tears its objects down, so the manager table does not keep
        // a pointer to the mapper.
        SetManagerAtIndex(kManagerScriptMapper, nullptr);
        ObjectModelTest::TearDown();
        ResetGameManagerTableForTests();
        // Released last, so that object clean-up still runs with a device in place.
        m_Probe.reset();
    }
    std::vector<GUIDrawProbeDevice::Draw>& Draws() { return m_Probe->Device().draws; }

    std::unique_ptr<ScopedGUIDrawProbe> m_Probe;
};
