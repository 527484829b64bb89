#pragma once
// Inside the executor: what one execution of a buffer carries from command
// to command, and the command groups it hands each record to. Each group
// reads its records back with a copy, checks every index and count it uses
// and marks the record invalid instead of using a bad one.
#include <cstddef>
#include <cstdint>
#include <cstring>

class GfxDevice;
class RenderingCommandBuffer;
class RenderingCommandBufferState;
class RenderNodeQueue;
class RenderTexture;
class Texture;
struct RenderTargetListedRef;
struct ShaderPassContext;

struct RenderingCommandExecution
{
    const RenderingCommandBuffer& buffer;
    RenderingCommandBufferState& state;
    ShaderPassContext& context;
    // Null only for a buffer without renderer entries.
    RenderNodeQueue* queue;
    GfxDevice& device;

    // The command being carried out.
    int32_t kind = -1;
    const uint8_t* record = nullptr;
    size_t recordSize = 0;
    // Set by a command whose record names something that is not there; the
    // rest of the buffer is then skipped.
    const char* invalidReason = nullptr;

    // What the restore at the end needs to know.
    bool targetsChanged = false;
    bool scissorTouched = false;
    RenderTexture* shadowTexture = nullptr;
    int32_t shadowFilterMode = 0;

    template <class Record>
    Record Read() const
    {
        Record value;
        std::memcpy(&value, record, sizeof(Record));
        return value;
    }
    // The bytes after the record's fixed head.
    const uint8_t* Tail(size_t headSize) const { return record + headSize; }
    void Invalid(const char* reason)
    {
        if (!invalidReason)
            invalidReason = reason;
    }
    // -1 or an index of the list; anything else marks the record invalid.
    bool CheckOptionalIndex(int32_t index, uint64_t count, const char* reason);
    bool CheckIndex(int32_t index, uint64_t count, const char* reason);
    // The listed texture of a reference (texture or render-texture list by
    // the flag); false (invalid) for an index outside the list.
    bool ListedTexture(const RenderTargetListedRef& ref, bool renderTextureList, Texture*& texture);
};

// The groups (one unit each); the kinds each takes are in its unit.
void ExecuteDrawCommand(RenderingCommandExecution& execution);
void ExecuteComputeCommand(RenderingCommandExecution& execution);
void ExecuteTargetCommand(RenderingCommandExecution& execution);
void ExecuteTextureCommand(RenderingCommandExecution& execution);
void ExecuteGlobalCommand(RenderingCommandExecution& execution);
void ExecutePluginCommand(RenderingCommandExecution& execution);

// A render texture when the texture is one, else null.
RenderTexture* AsRenderTexture(Texture* texture);
