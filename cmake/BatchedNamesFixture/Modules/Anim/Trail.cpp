namespace TrailDetail
{
namespace
{
constexpr unsigned kWhite = 0xFFFFFFFFu;
} // namespace
} // namespace TrailDetail

namespace TrailMath
{
namespace
{
constexpr float kStep = 0.5f;
} // namespace
} // namespace TrailMath

// The directive brings TrailDetail's kWhite out beside State.cpp's.
unsigned TrailColor()
{
    using namespace TrailDetail;
    return kWhite;
}
