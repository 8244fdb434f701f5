#pragma once
// The genetic algorithm's only source of chance: R(n), a uniform whole number in
// 0 … n − 1. The engine draws through this interface alone and in a fixed order, so a
// seed reproduces a run exactly and a test can script every draw.

#include <cstdint>

namespace zentra::planning {

class GaRandom {
public:
    virtual ~GaRandom() = default;
    // R(n) for n ≥ 1.
    virtual int Draw(int n) = 0;
};

// SplitMix64 scaled into the range by a 128-bit product: the same numbers on every
// compiler and standard library, which std::uniform_int_distribution does not promise.
class SeededRandom final : public GaRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    int Draw(int n) override;

private:
    std::uint64_t state_;
};

}  // namespace zentra::planning
