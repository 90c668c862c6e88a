#pragma once

#include "rectangle/instance.hpp"
#include "rectangle/instance_builder.hpp"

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
        if (dynamic_cast<const Exception*>(&error) == nullptr)
            return std::string("<other exception> ") + error.what();
        return error.what();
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
