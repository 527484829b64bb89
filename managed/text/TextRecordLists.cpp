// The lists of the text records that the text generator's bindings fill:
// List`1 of UIVertex, UICharInfo and UILineInfo.
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/text/TextRenderingModuleTypes.h"

using System::Collections::Generic::List;

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<QuarnEngine::UIVertex>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<QuarnEngine::UICharInfo>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<QuarnEngine::UILineInfo>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
