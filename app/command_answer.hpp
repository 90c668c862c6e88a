#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace brennholt::app {

// A command's answer: the JSON text of its result, or the error text that rejects the call.
using CommandAnswer = std::expected<std::string, std::string>;

// Writes a result as JSON; a value that cannot be written answers the writer's text.
CommandAnswer json_answer(const nlohmann::json& result);

}  // namespace brennholt::app
