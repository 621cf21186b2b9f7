#pragma once

// The one source of chance, injected like the clock so that tests can fix the sequence.

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <random>

namespace vovedi {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform in [0, bound); bound must be at least 1.
    [[nodiscard]] virtual quint32 nextBelow(quint32 bound) = 0;

    // Fisher-Yates over any random-access range.
    template<typename Range> void shuffle(Range &range)
    {
        for (auto i = static_cast<quint32>(std::size(range)); i > 1; --i) {
            const quint32 j = nextBelow(i);
            using std::swap;
            swap(range[i - 1], range[j]);
        }
    }
};

// Seeded from the operating system's entropy source.
class SystemRandom final : public RandomSource {
public:
    SystemRandom();
    [[nodiscard]] quint32 nextBelow(quint32 bound) override;

private:
    std::mt19937 m_engine;
};

// The same sequence for the same seed, for tests and benchmarks.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(quint32 seed) : m_engine(seed) { }
    [[nodiscard]] quint32 nextBelow(quint32 bound) override;

private:
    std::mt19937 m_engine;
};

} // namespace vovedi
