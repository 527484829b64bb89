// The controls tests' clock and value logger.
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
double& ControlTestClock()
{
    static double now = 0.0;
    return now;
}
} // namespace UITests

using namespace UITests;

KX_CLASS(kUITestsImage, "UITests", "ValueLogger", ValueLogger, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Tag)
    KX_METHOD(OnBool)
    KX_METHOD(OnFloat)
    KX_METHOD(OnVector)
KX_END()
