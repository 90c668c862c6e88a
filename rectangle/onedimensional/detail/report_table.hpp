#pragma once

#include <initializer_list>
#include <iomanip>
#include <ostream>
#include <string>
#include <string_view>

namespace packing::onedimensional::detail {

// The tables of the one-dimensional reports: every cell in a field of 12 characters with no
// separator, aligned as the stream is (right on a fresh stream); every line flushed.
inline constexpr int kCellWidth = 12;

template <typename... Cells>
void write_row(std::ostream& os, const Cells&... cells)
{
    ((os << std::setw(kCellWidth) << cells), ...);
    os << std::endl;
}

// An empty line, the headings, and their line of dashes.
inline void write_headings(std::ostream& os, std::initializer_list<std::string_view> headings,
                           std::initializer_list<std::string_view> dashes)
{
    os << std::endl;
    for (const std::string_view heading : headings)
        os << std::setw(kCellWidth) << heading;
    os << std::endl;
    for (const std::string_view dash : dashes)
        os << std::setw(kCellWidth) << dash;
    os << std::endl;
}

// The same with dashes as long as each heading.
inline void write_headings(std::ostream& os, std::initializer_list<std::string_view> headings)
{
    os << std::endl;
    for (const std::string_view heading : headings)
        os << std::setw(kCellWidth) << heading;
    os << std::endl;
    for (const std::string_view heading : headings)
        os << std::setw(kCellWidth) << std::string(heading.size(), '-');
    os << std::endl;
}

}  // namespace packing::onedimensional::detail
