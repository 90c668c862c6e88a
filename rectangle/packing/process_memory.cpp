/*
 * Computes the process's resident memory as the page count from Linux's /proc/self/statm times the
 * system page size.
 */
#include "rectangle/packing/process_memory.hpp"

#include <unistd.h>

#include <fstream>

namespace packing {

std::uint64_t process_working_set_bytes()
{
    // Second field of statm: resident pages.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t total_pages = 0;
    std::uint64_t resident_pages = 0;
    if (!(statm >> total_pages >> resident_pages))
        return 0;
    const long page_size = ::sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which the cast would turn into a huge factor.
    return page_size > 0 ? resident_pages * static_cast<std::uint64_t>(page_size) : 0;
}

}  // namespace packing
