#pragma once

#include "rectangle/columngeneration/column.hpp"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace columngeneration::detail {

// A column's elements as one sparse vector: a later element for the same row replaces an
// earlier one, and zero coefficients count as absent. Dense scratch, reset after each use, so
// that reading a column costs time linear in its elements.
class SparseScratch {
public:
    // The (row, coefficient) pairs of the column's sparse vector, in order of first mention.
    const std::vector<std::pair<std::int64_t, double>>& read(const Column& column);
    // The coefficient of a row in the column read last (0 when absent).
    double value(std::int64_t row) const
    {
        const auto index = static_cast<std::size_t>(row);
        return index < values_.size() ? values_[index] : 0.0;
    }

private:
    std::vector<double> values_;
    std::vector<char> mentioned_;
    std::vector<std::pair<std::int64_t, double>> entries_;
};

// Hash and equality of columns by content: the objective coefficient and the sparse vector of
// the elements, whatever their order. Copies share one scratch.
struct ColumnContentHash {
    std::shared_ptr<SparseScratch> scratch = std::make_shared<SparseScratch>();
    std::size_t operator()(const ColumnPtr& column) const;
};

struct ColumnContentEqual {
    std::shared_ptr<SparseScratch> scratch = std::make_shared<SparseScratch>();
    bool operator()(const ColumnPtr& column_1, const ColumnPtr& column_2) const;
};

// The columns seen by one column-generation call, so that a regenerated column is recognised.
using ColumnPool = std::unordered_set<ColumnPtr, ColumnContentHash, ColumnContentEqual>;

}  // namespace columngeneration::detail
