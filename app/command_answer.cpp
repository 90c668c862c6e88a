/*
 * Serializes a result and catches the throw that invalid UTF-8 in a string causes.
 */
#include "app/command_answer.hpp"

namespace brennholt::app {

CommandAnswer json_answer(const nlohmann::json& result) {
  try {
    return result.dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(error.what());
  }
}

}  // namespace brennholt::app
