#pragma once
// While a scope lives on a thread, vertex data read there with no bytes at
// all keeps its layout (the bytes of a streamed mesh lie in a resource file);
// elsewhere such data is dropped as too short. Only the mesh's reader opens
// one, and it checks the layout against the streamed size afterwards.
#include <cstdint>

class VertexDataLayoutOnlyReadScope
{
public:
    VertexDataLayoutOnlyReadScope() { ++Depth(); }
    ~VertexDataLayoutOnlyReadScope() { --Depth(); }
    VertexDataLayoutOnlyReadScope(const VertexDataLayoutOnlyReadScope&) = delete;
    VertexDataLayoutOnlyReadScope& operator=(const VertexDataLayoutOnlyReadScope&) = delete;

    static bool IsOpen() { return Depth() > 0; }

private:
    static int32_t& Depth()
    {
        static thread_local int32_t sDepth = 0;
        return sDepth;
    }
};
