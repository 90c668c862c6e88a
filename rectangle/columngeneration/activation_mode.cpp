/*
 * Prints an activation mode by looking up its word in a constant table.
 */
#include "rectangle/columngeneration/activation_mode.hpp"

#include "rectangle/packing/detail/enum_words.hpp"

namespace columngeneration {
namespace {

using Words = packing::detail::EnumWords<ActivationMode>;

// A new enumerator needs its own entry here and a larger array size.
constexpr std::array<Words, 3> kActivationModeWords{{
    {ActivationMode::Never, "Never", {}},
    {ActivationMode::Initial, "Initial", {}},
    {ActivationMode::Always, "Always", {}},
}};

}  // namespace

std::ostream& operator<<(std::ostream& os, ActivationMode activation_mode)
{
    return packing::detail::print_enum_word(os, activation_mode, kActivationModeWords);
}

}  // namespace columngeneration
