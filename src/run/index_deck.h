#pragma once
// Hands out every whole number of a range once, in random order, before any
// number comes again.
#include <vector>

namespace pm {

class IndexDeck {
 public:
  // Empties the pool; the next Draw refills it.
  void Reset() { pool_.clear(); }
  // Refills the pool with low..high when it is empty (bounds swapped when
  // reversed), then takes one of its numbers at random.
  int Draw(int low, int high);
  bool Empty() const { return pool_.empty(); }

 private:
  std::vector<int> pool_;
};

}  // namespace pm
