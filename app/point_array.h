// A table column of single-precision values that grows as values arrive.
// The count in an input file is never trusted for memory: a file that claims
// two thousand million points but holds three costs three points. Capacity
// grows geometrically through realloc, which for large blocks moves pages
// instead of copying them, so the memory in use follows the points read.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace app {

class point_array {
 public:
  point_array() = default;
  point_array(const point_array&) = delete;
  point_array& operator=(const point_array&) = delete;

  // Makes the array hold at least `count` elements, the new ones 0; false
  // when memory is exhausted (the array is then as it was).
  bool extend_to(std::size_t count) {
    const std::size_t old = size_;
    if (!extend_unset(count)) return false;
    for (std::size_t j = old; j < size_; ++j) data_[j] = 0.0f;
    return true;
  }

  // The same for a column whose every new element the caller stores before
  // any is read (one computed whole at once): the new ones are not set, so
  // that their memory is written once.
  bool extend_unset(std::size_t count) {
    if (count <= size_) return true;
    if (count > capacity_ && !grow(count)) return false;
    size_ = count;
    return true;
  }

  // Element i (from 0) of those the array holds.
  float& operator[](std::size_t i) { return data_[i]; }

 private:
  bool grow(std::size_t needed) {
    // A short table fits the first size in a fraction of a page.
    constexpr std::size_t first_capacity = 64;
    std::size_t cap = capacity_ < first_capacity ? first_capacity : capacity_;
    while (cap < needed) cap *= 2;
    void* p = std::realloc(data_, cap * sizeof(float));
    if (!p) return false;
    data_ = static_cast<float*>(p);
    capacity_ = cap;
    return true;
  }

  float* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace app
