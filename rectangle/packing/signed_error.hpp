#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace packing {

// The engine's own errors name the raising function: the message is its signature as the
// compiler spells it (pass __PRETTY_FUNCTION__), then ": " and the text. An empty text gives
// the bare signature.
[[noreturn]] void throw_invalid_argument(std::string_view signature, std::string_view text);
[[noreturn]] void throw_logic_error(std::string_view signature, std::string_view text);
[[noreturn]] void throw_runtime_error(std::string_view signature, std::string_view text);

// What every error thrown above also is: its text without the signature, for answers that
// speak to a user rather than to a developer.
class SignedError {
public:
    virtual ~SignedError() = default;
    // Empty for a bare signature.
    virtual std::string_view text() const = 0;
};

// The thrown type: catchable as `Base` (std::invalid_argument and so on) and as SignedError.
template <typename Base>
class SignedException : public Base, public SignedError {
public:
    SignedException(const std::string& message, std::size_t text_offset) : Base(message), text_offset_(text_offset) {}
    std::string_view text() const override { return std::string_view(this->what()).substr(text_offset_); }

private:
    std::size_t text_offset_;
};

}  // namespace packing
