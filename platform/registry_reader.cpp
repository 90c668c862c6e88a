/*
 * Answers every registry query as if no key existed, so callers need no special case for this
 * system.
 */
#include "platform/registry_reader.hpp"

namespace brennholt::platform {
namespace {

// Reports absent rather than unreadable, so a missing registry does not look like a failed read.
struct EmptyRegistry final : RegistryReader {
  std::optional<std::vector<std::string>> subkeys(RegistryHive, RegistryView, std::string_view) const override {
    return std::nullopt;
  }
  std::optional<std::string> string_value(RegistryHive, RegistryView, std::string_view, std::string_view) const override {
    return std::nullopt;
  }
  KeyPresence key_presence(RegistryHive, RegistryView, std::string_view) const override { return KeyPresence::absent; }
};

}  // namespace

std::shared_ptr<const RegistryReader> system_registry() { return std::make_shared<EmptyRegistry>(); }

}  // namespace brennholt::platform
