/*
 * Declares an empty Anim so the using-directive compiles, beside a file-local SignOf on double.
 */
namespace Anim
{
}

using namespace Anim;

namespace
{
double SignOf(double value) { return value; }
} // namespace
