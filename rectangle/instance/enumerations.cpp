/*
 * Converts the enumerations of an instance to and from text, with one word table per enumeration.
 * The stream operators pass their table to the shared helpers in detail, and the two named readers
 * build on the extraction operators, so a table is the one place here where an enumeration's words
 * are kept. Direction has an insertion operator only, so nothing here reads it back from text.
 */
#include "rectangle/instance/direction.hpp"
#include "rectangle/instance/leftover_mode.hpp"
#include "rectangle/packing/detail/enum_words.hpp"
#include "rectangle/instance/unloading_constraint.hpp"

#include <sstream>
#include <stdexcept>

namespace packing::rectangle {
namespace {

constexpr std::array<detail::EnumWords<LeftoverMode>, 3> kLeftoverModeWords{{
    {LeftoverMode::Area, "Area", {"area", "Area", ""}},
    {LeftoverMode::X, "X", {"x", "X", ""}},
    {LeftoverMode::Y, "Y", {"y", "Y", ""}},
}};

constexpr std::array<detail::EnumWords<UnloadingConstraint>, 5> kUnloadingConstraintWords{{
    {UnloadingConstraint::None, "None", {"none", "NONE", "None"}},
    {UnloadingConstraint::OnlyXMovements, "OnlyXMovements", {"only-x-movements", "ONLY_X_MOVEMENTS", "OnlyXMovements"}},
    {UnloadingConstraint::OnlyYMovements, "OnlyYMovements", {"only-y-movements", "ONLY_Y_MOVEMENTS", "OnlyYMovements"}},
    {UnloadingConstraint::IncreasingX, "IncreasingX", {"increasing-x", "INCREASING_X", "IncreasingX"}},
    {UnloadingConstraint::IncreasingY, "IncreasingY", {"increasing-y", "INCREASING_Y", "IncreasingY"}},
}};

// The last braces stay empty because no extraction operator here uses this table; it serves
// printing alone.
constexpr std::array<detail::EnumWords<Direction>, 3> kDirectionWords{{
    {Direction::X, "X", {}},
    {Direction::Y, "Y", {}},
    {Direction::Any, "Any", {}},
}};

// Parses `text` through the extraction operator of `Enum`, so the accepted words are those of its
// table. `key` plays no part in the parsing and only names the setting in the error.
template <typename Enum>
Enum read_named_value(const std::string& text, const std::string& key)
{
    // Value-initialised so that it holds a defined value before the operator runs.
    Enum value{};
    std::istringstream is(text);
    // An unknown word has to leave the stream in a failed state, as this test is what turns it
    // into an exception. With key k and text foo the message reads: unrecognized "k" value "foo".
    if (!(is >> value))
        throw std::invalid_argument("unrecognized \"" + key + "\" value \"" + text + "\".");
    return value;
}

}  // namespace

std::istream& operator>>(std::istream& is, LeftoverMode& leftover_mode)
{
    return detail::read_enum_word(is, leftover_mode, kLeftoverModeWords);
}

std::ostream& operator<<(std::ostream& os, LeftoverMode leftover_mode)
{
    return detail::print_enum_word(os, leftover_mode, kLeftoverModeWords);
}

std::istream& operator>>(std::istream& is, UnloadingConstraint& unloading_constraint)
{
    return detail::read_enum_word(is, unloading_constraint, kUnloadingConstraintWords);
}

std::ostream& operator<<(std::ostream& os, UnloadingConstraint unloading_constraint)
{
    return detail::print_enum_word(os, unloading_constraint, kUnloadingConstraintWords);
}

std::ostream& operator<<(std::ostream& os, Direction direction)
{
    return detail::print_enum_word(os, direction, kDirectionWords);
}

LeftoverMode read_leftover_mode(const std::string& text, const std::string& key)
{
    return read_named_value<LeftoverMode>(text, key);
}

UnloadingConstraint read_unloading_constraint(const std::string& text, const std::string& key)
{
    return read_named_value<UnloadingConstraint>(text, key);
}

}  // namespace packing::rectangle
