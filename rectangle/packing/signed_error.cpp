#include "rectangle/packing/signed_error.hpp"

#include <stdexcept>
#include <string>

namespace packing {
namespace {

std::string signed_message(std::string_view signature, std::string_view text)
{
    std::string message(signature);
    if (!text.empty()) {
        message += ": ";
        message += text;
    }
    return message;
}

}  // namespace

void throw_invalid_argument(std::string_view signature, std::string_view text)
{
    throw std::invalid_argument(signed_message(signature, text));
}

void throw_logic_error(std::string_view signature, std::string_view text)
{
    throw std::logic_error(signed_message(signature, text));
}

void throw_runtime_error(std::string_view signature, std::string_view text)
{
    throw std::runtime_error(signed_message(signature, text));
}

}  // namespace packing
