#include <cstdint>

namespace
{
// Neither this comment's "static float SignOf(float);" nor the text below defines a name.
const char* const kText = "namespace { float Scale() { return 2.0f; } }";
constexpr float kPi = 3.1415927f;
using Seconds = double;
constexpr unsigned kWhite = 0xFFFFFFu;
constexpr float kStep = 0.25f;

int32_t SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}
} // namespace

namespace Anim
{
namespace
{
int Sibling() { return 1; }
} // namespace
} // namespace Anim
