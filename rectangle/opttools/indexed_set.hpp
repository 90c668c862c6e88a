#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

namespace opttools {

// Set over the indices 0..n-1 with constant-time insertion, membership test and clearing:
// the members are the first `size` entries of `elements`; `positions` finds an index's entry.
class IndexedSet {
public:
    explicit IndexedSet(std::int64_t number_of_elements)
        : elements_(static_cast<std::size_t>(number_of_elements)),
          positions_(static_cast<std::size_t>(number_of_elements))
    {
        std::iota(elements_.begin(), elements_.end(), 0);
        std::iota(positions_.begin(), positions_.end(), 0);
    }

    bool contains(std::int64_t element) const { return positions_[index(element)] < size_; }
    std::int64_t size() const { return size_; }

    void add(std::int64_t element)
    {
        if (contains(element))
            return;
        const std::int64_t position = positions_[index(element)];
        const std::int64_t displaced = elements_[index(size_)];
        elements_[index(size_)] = element;
        positions_[index(element)] = size_;
        elements_[index(position)] = displaced;
        positions_[index(displaced)] = position;
        ++size_;
    }

    void clear() { size_ = 0; }

private:
    static std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

    std::vector<std::int64_t> elements_;
    std::vector<std::int64_t> positions_;
    std::int64_t size_ = 0;
};

}  // namespace opttools
