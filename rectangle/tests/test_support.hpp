#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/instance/instance_builder.hpp"

#include <exception>
#include <sstream>
#include <string>

namespace packing::rectangle::testing {

// An engine error is the raising function's signature, then the text: these split the two.
inline std::string text_after_signature(const std::string& message)
{
    const auto separator = message.find(": ");
    return separator == std::string::npos ? std::string() : message.substr(separator);
}

inline std::string signature_of(const std::string& message)
{
    return message.substr(0, message.find(": "));
}

// The message of the exception of type `Exception` that `call` raises, or a marker.
template <typename Exception = std::invalid_argument, typename Call>
std::string message_of(Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        // what() is never null for the engine's exceptions, but GCC cannot see that once the
        // call is inlined at -O3 and warns about a null string.
        const char* const what = error.what();
        const std::string text = what != nullptr ? what : "";
        if (dynamic_cast<const Exception*>(&error) == nullptr)
            return "<other exception> " + text;
        return text;
    }
    return "<no exception>";
}

template <typename Exception = std::invalid_argument, typename Call>
std::string refusal_text(Call&& call)
{
    return text_after_signature(message_of<Exception>(call));
}

inline Instance read_instance(const std::string& document)
{
    InstanceBuilder builder;
    std::istringstream is(document);
    builder.read(is);
    return builder.build();
}

}  // namespace packing::rectangle::testing
