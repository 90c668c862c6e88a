#include "rectangle/algorithm_wrappers.hpp"

namespace packing::rectangle {

const AlgorithmWrappers& engine_algorithm_wrappers()
{
    // No search algorithm is linked into the engine yet: an optimiser call proves what the
    // checks and the cheap bounds prove and answers the empty solution otherwise.
    static const AlgorithmWrappers wrappers;
    return wrappers;
}

}  // namespace packing::rectangle
