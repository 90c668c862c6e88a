#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace packing::detail {

// One value of an enumeration with the name printed for it and the words its reader accepts
// (compared exactly; unused slots stay empty and never match, since a read word is not empty).
template <typename Enum>
struct EnumWords {
    Enum value;
    std::string_view printed;
    std::array<std::string_view, 3> accepted;
};

// Reads the next whitespace-delimited word; on a match stores the value, otherwise leaves it
// unchanged and sets the fail state (which raises when the stream raises on failure).
template <typename Enum, std::size_t N>
std::istream& read_enum_word(std::istream& is, Enum& value, const std::array<EnumWords<Enum>, N>& table)
{
    std::string word;
    if (!(is >> word))
        return is;
    for (const EnumWords<Enum>& entry : table)
        for (std::string_view accepted : entry.accepted)
            if (!accepted.empty() && accepted == word) {
                value = entry.value;
                return is;
            }
    is.setstate(std::ios::failbit);
    return is;
}

// A value outside the table prints nothing.
template <typename Enum, std::size_t N>
std::ostream& print_enum_word(std::ostream& os, Enum value, const std::array<EnumWords<Enum>, N>& table)
{
    for (const EnumWords<Enum>& entry : table)
        if (entry.value == value)
            return os << entry.printed;
    return os;
}

}  // namespace packing::detail
