#pragma once
// Read access to the system registry of the installations' host, in either of its two
// views (64-bit and 32-bit programs see different machine keys). A seam: this system has
// no registry, so its reader finds no key; tests give a machine of their own.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brennholt::platform {

enum class RegistryHive { local_machine, current_user };
enum class RegistryView { bits64, bits32 };
enum class KeyPresence { present, absent, unreadable };

struct RegistryReader {
  virtual ~RegistryReader() = default;
  // The names of a key's subkeys, or nothing when the key cannot be opened or listed.
  virtual std::optional<std::vector<std::string>> subkeys(RegistryHive hive, RegistryView view,
                                                          std::string_view key) const = 0;
  // A string value (an empty name is the key's default value) as UTF-8 without its trailing
  // NULs; nothing when the key or value is missing, unreadable or not of a string type.
  virtual std::optional<std::string> string_value(RegistryHive hive, RegistryView view, std::string_view key,
                                                  std::string_view name) const = 0;
  // Whether the key opens; `unreadable` for any error but the key not being there.
  virtual KeyPresence key_presence(RegistryHive hive, RegistryView view, std::string_view key) const = 0;
};

// This system's registry: empty.
std::shared_ptr<const RegistryReader> system_registry();

}  // namespace brennholt::platform
