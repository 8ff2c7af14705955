/*
 * Draws without replacement; the bounds matter only when the pool is empty.
 */
#include "run/index_deck.h"

#include <utility>

#include "platform/clock.h"

namespace pm {

int IndexDeck::Draw(int low, int high) {
  if (pool_.empty()) {
    if (low > high) std::swap(low, high);
    pool_.reserve(static_cast<std::size_t>(high) - static_cast<std::size_t>(low) + 1);
    for (int n = low;; ++n) {
      pool_.push_back(n);
      // Leaving before ++n avoids overflow when high is INT_MAX.
      if (n == high) break;
    }
  }
  const std::size_t pick = static_cast<std::size_t>(RandomBetween(0, static_cast<int>(pool_.size()) - 1));
  const int value = pool_[pick];
  // The last number fills the gap: taking 1 from {1,2,3} leaves {3,2}.
  pool_[pick] = pool_.back();
  pool_.pop_back();
  return value;
}

}  // namespace pm
