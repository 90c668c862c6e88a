#include "rectangle/columngeneration/detail/column_pool.hpp"

#include <bit>

namespace columngeneration::detail {
namespace {

// 64-bit FNV-1a of the value's eight bytes.
std::uint64_t fnv1a(std::uint64_t bits)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int byte = 0; byte < 8; ++byte) {
        hash ^= (bits >> (8 * byte)) & 0xffU;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t hash_of(double value)
{
    // -0.0 == 0.0, so both must hash alike.
    return fnv1a(std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value));
}

std::uint64_t hash_of(std::int64_t value) { return fnv1a(static_cast<std::uint64_t>(value)); }

std::uint64_t combine(std::uint64_t seed, std::uint64_t value)
{
    return seed ^ (value + 0x9e3779b9ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

const std::vector<std::pair<std::int64_t, double>>& SparseScratch::read(const Column& column)
{
    for (const auto& [row, coefficient] : entries_) {
        values_[static_cast<std::size_t>(row)] = 0;
        mentioned_[static_cast<std::size_t>(row)] = 0;
    }
    entries_.clear();
    std::vector<std::int64_t> rows;
    for (const auto& [row, coefficient] : column.elements) {
        const auto index = static_cast<std::size_t>(row);
        if (index >= values_.size()) {
            values_.resize(index + 1, 0.0);
            mentioned_.resize(index + 1, 0);
        }
        if (!mentioned_[index]) {
            mentioned_[index] = 1;
            rows.push_back(row);
        }
        values_[index] = coefficient;
    }
    for (const std::int64_t row : rows) {
        const double value = values_[static_cast<std::size_t>(row)];
        if (value != 0)
            entries_.emplace_back(row, value);
        else
            mentioned_[static_cast<std::size_t>(row)] = 0;
    }
    return entries_;
}

std::size_t ColumnContentHash::operator()(const ColumnPtr& column) const
{
    // The sum makes the hash independent of the order of the elements.
    std::uint64_t sum = 0;
    for (const auto& [row, coefficient] : scratch->read(*column))
        sum += combine(hash_of(row), hash_of(coefficient));
    return static_cast<std::size_t>(combine(hash_of(column->objective_coefficient), sum));
}

bool ColumnContentEqual::operator()(const ColumnPtr& column_1, const ColumnPtr& column_2) const
{
    if (column_1 == column_2)
        return true;
    if (column_1->objective_coefficient != column_2->objective_coefficient)
        return false;
    const std::vector<std::pair<std::int64_t, double>> entries_1 = scratch->read(*column_1);
    // The scratch now holds the second column: equal sizes and every entry of the first found
    // there with the same value make the two sparse vectors equal.
    if (scratch->read(*column_2).size() != entries_1.size())
        return false;
    for (const auto& [row, coefficient] : entries_1)
        if (scratch->value(row) != coefficient)
            return false;
    return true;
}

}  // namespace columngeneration::detail
