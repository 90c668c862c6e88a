#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tivver {

// A failure that ends the run with exit code 1: what failed, and the chain of causes below
// it, outermost first.
struct Error {
  std::string message;
  std::vector<std::string> causes;
};

inline Error make_error(std::string message, std::string cause) {
  return Error{std::move(message), {std::move(cause)}};
}

// `inner` becomes the cause of a new error that says what was being done.
inline Error wrap_error(Error inner, std::string context) {
  Error outer{std::move(context), {std::move(inner.message)}};
  for (auto& cause : inner.causes) outer.causes.push_back(std::move(cause));
  return outer;
}

// "Error: <message>" and one "Caused by" line per cause, each ending in a line feed.
inline std::string error_report(const Error& error) {
  std::string report = "Error: " + error.message + "\n";
  for (const auto& cause : error.causes) report += "Caused by: " + cause + "\n";
  return report;
}

}  // namespace tivver
