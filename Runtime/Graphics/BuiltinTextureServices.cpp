#include "Runtime/Graphics/BuiltinTextureServices.h"

namespace
{
dynamic_array<BuiltinTextureServiceCall>& RecordedCalls()
{
    static dynamic_array<BuiltinTextureServiceCall> sCalls(kMemTexture);
    return sCalls;
}
} // namespace

void CreateDitherMaskTextures()
{
    RecordedCalls().push_back(BuiltinTextureServiceCall::kCreateDitherMasks);
}

void PublishBuiltinTextures()
{
    RecordedCalls().push_back(BuiltinTextureServiceCall::kPublishBuiltinTextures);
}

const dynamic_array<BuiltinTextureServiceCall>& GetRecordedBuiltinTextureServiceCalls()
{
    return RecordedCalls();
}

void ClearRecordedBuiltinTextureServiceCalls()
{
    RecordedCalls().clear();
}
