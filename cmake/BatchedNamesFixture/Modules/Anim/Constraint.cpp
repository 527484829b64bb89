/*
 * Puts kPi, Seconds and SignOf, names State.cpp also defines, in an unnamed namespace.
 */
namespace
{
constexpr float kPi = 3.1415927f;
using Seconds = double;

float Scale() { return 1.0f; }

float SignOf(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}
} // namespace

namespace Blend
{
namespace
{
int Sibling() { return 2; }
} // namespace
} // namespace Blend
