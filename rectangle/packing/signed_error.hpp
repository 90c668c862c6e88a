#pragma once

#include <string_view>

namespace packing {

// The engine's own errors name the raising function: the message is its signature as the
// compiler spells it (pass __PRETTY_FUNCTION__), then ": " and the text. An empty text gives
// the bare signature.
[[noreturn]] void throw_invalid_argument(std::string_view signature, std::string_view text);
[[noreturn]] void throw_logic_error(std::string_view signature, std::string_view text);
[[noreturn]] void throw_runtime_error(std::string_view signature, std::string_view text);

}  // namespace packing
