// A small seeded generator: the same seed gives the same data directory on
// every machine, which std's distributions do not promise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mw::workload {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // lo..hi inclusive.
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }
  // Whole cents between lo and hi.
  double Amount(double lo, double hi) {
    const auto cents = static_cast<int64_t>(lo * 100) + static_cast<int64_t>(Next() % static_cast<uint64_t>((hi - lo) * 100 + 1));
    return static_cast<double>(cents) / 100.0;
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Next() % items.size()];
  }

 private:
  uint64_t state_;
};

// Mixes a run's seed with a number (a matter, a process) into a new seed.
inline uint64_t MixSeed(uint64_t seed, uint64_t n) { return Rng(seed ^ (n * 0xD1B54A32D192ED03ull)).Next(); }

}  // namespace mw::workload
