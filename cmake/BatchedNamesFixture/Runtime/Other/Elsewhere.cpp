/*
 * Keeps a SignOf of its own, local through the unnamed namespace.
 */
namespace
{
float SignOf(float value) { return value; }
} // namespace
