/*
 * Both random sources draw uniformly from their own Mersenne Twister engine through one shared
 * helper.
 */
#include "core/random_source.h"

namespace vovedi {
namespace {

quint32 uniformBelow(std::mt19937 &engine, quint32 bound)
{
    // Closed range [0, bound-1]; a bound of 0 acts as 1 and yields 0.
    return std::uniform_int_distribution<quint32>(0, std::max<quint32>(bound, 1) - 1)(engine);
}

} // namespace

SystemRandom::SystemRandom() : m_engine(std::random_device {}())
{
}

quint32 SystemRandom::nextBelow(quint32 bound)
{
    return uniformBelow(m_engine, bound);
}

quint32 SeededRandom::nextBelow(quint32 bound)
{
    return uniformBelow(m_engine, bound);
}

} // namespace vovedi
