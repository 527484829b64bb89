/*
 * Copies material data, keeps its tag list sorted by name id, and applies a pass with the
 * material's keywords, properties and state key. Applying reads the data and changes the caller's
 * context just for the length of the call. The tag setter checks neither thread nor sharing, so
 * its caller must already hold data that it may write.
 */
#include "Runtime/Shaders/SharedMaterialData.h"
#include <cassert>
#include <cstring>
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Threads/CurrentThread.h"

SharedMaterialData::SharedMaterialData(MemLabelId label)
    : ThreadSharedObject(label), properties(label), disabledPassIDs(label), stringTags(label)
{
}

// The base is built from the label alone, so the copy starts its own reference count. The shader
// is copied as a plain pointer and no reference to it is taken here.
SharedMaterialData::SharedMaterialData(MemLabelId label, const SharedMaterialData& other)
    : ThreadSharedObject(label), shader(other.shader), properties(label, other.properties), keywords(other.keywords),
      valueHash(other.valueHash), stateKey(other.stateKey), flags(other.flags), ownerMaterialID(other.ownerMaterialID),
      disabledPassIDs(label), stringTags(label)
{
    disabledPassIDs = other.disabledPassIDs;
    stringTags = other.stringTags;
}

ShaderTagID SharedMaterialData::FindTag(ShaderTagID name) const
{
    for (const ShaderTagPair& pair : stringTags)
    {
        if (pair.name == name)
            return pair.value;
    }
    return 0;
}

void SharedMaterialData::SetTag(ShaderTagID name, ShaderTagID value)
{
    // Stops at the match or at the place that keeps the ids ascending: with ids 3 and 9 stored,
    // name 5 is inserted before 9. Removing an absent name changes nothing.
    ShaderTagPair* at = stringTags.begin();
    while (at != stringTags.end() && at->name < name)
        ++at;
    const bool found = at != stringTags.end() && at->name == name;
    if (value > 0)
    {
        if (found)
            at->value = value;
        else
            stringTags.insert(at, ShaderTagPair{name, value});
    }
    else if (found)
    {
        stringTags.erase(at);
    }
}

void AssertMaterialWriteOnMainThread()
{
    // Render jobs only read materials; with no main thread recorded (tools,
    // tests) there is nothing to compare with.
    assert(GetMainThreadID() == ThreadId() || IsMainThread());
}

namespace
{
// Gives the context its keywords back when the call ends, also by unwinding.
class ScopedContextKeywords
{
public:
    // Saves the keywords by value but the context by reference, so the context must outlive this
    // object. Copying is deleted because a second destructor would restore the keywords again.
    explicit ScopedContextKeywords(ShaderPassContext& context) : m_Context(context), m_Saved(context.keywords) {}
    ~ScopedContextKeywords() { m_Context.keywords = m_Saved; }
    ScopedContextKeywords(const ScopedContextKeywords&) = delete;
    ScopedContextKeywords& operator=(const ScopedContextKeywords&) = delete;

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};
} // namespace

uint32_t SharedMaterialData::ApplyPass(const SharedMaterialData& data, ShaderPassContext& context, Shader* shader, Pass& pass,
                                       int32_t passIndex, CameraGrabState* cameraGrab, SubProgram** outPrograms,
                                       const RenderStateOverride* stateOverride)
{
    // The device counts set-pass calls itself; the index only names the pass.
    (void)passIndex;
    // Must come before Or, or the material's keywords would be saved too and stay in the context
    // for the next draw.
    ScopedContextKeywords restore(context);
    context.keywords.Or(data.keywords);
    // Lives on this stack frame and borrows the shader's name, so the pointer given to Apply is
    // good for that call. A null shader gives a null name and id 0.
    ShaderOwner owner;
    owner.name = shader ? shader->GetName() : nullptr;
    owner.instanceID = shader ? shader->GetInstanceID() : 0;
    // Zeroed so that a stage Apply leaves untouched reads as null. A non-null outPrograms needs
    // room for kStageCount pointers, and is written whatever the mask says.
    SubProgram* programs[ShaderState::kStageCount] = {};
    const uint32_t mask = pass.Apply(static_cast<int32_t>(data.stateKey), &data.properties, context, &owner, cameraGrab, programs, stateOverride);
    if (outPrograms)
        std::memcpy(outPrograms, programs, sizeof(programs));
    return mask;
}
