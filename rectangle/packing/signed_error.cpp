/*
 * Throws the engine's errors: each public function picks the standard exception type, and one
 * template composes the message and locates the text in it.
 */
#include "rectangle/packing/signed_error.hpp"

#include <stdexcept>

namespace packing {
namespace {

template <typename Base>
[[noreturn]] void throw_signed(std::string_view signature, std::string_view text)
{
    std::string message(signature);
    if (!text.empty()) {
        message += ": ";
        message += text;
    }
    // The 2 is the length of ": ", so a 10-character signature puts the text at 12. A bare
    // signature gets the message's end, which makes text() empty.
    const std::size_t text_offset = text.empty() ? message.size() : signature.size() + 2;
    throw SignedException<Base>(message, text_offset);
}

}  // namespace

void throw_invalid_argument(std::string_view signature, std::string_view text)
{
    throw_signed<std::invalid_argument>(signature, text);
}

void throw_logic_error(std::string_view signature, std::string_view text)
{
    throw_signed<std::logic_error>(signature, text);
}

void throw_runtime_error(std::string_view signature, std::string_view text)
{
    throw_signed<std::runtime_error>(signature, text);
}

}  // namespace packing
