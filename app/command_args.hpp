#pragma once
// The argument object of one command call, read key by key as the command asks for them.
//
// The object's text is checked once and indexed, but values are parsed only when read, so
// a command that streams a large value (a raster of millions of runs) never holds it as a
// JSON tree. A key repeated in the text counts with its last value.

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/page_call.hpp"

namespace brennholt::app {

class CommandArgs {
 public:
  // Fails with the text to answer when the text is not one JSON object.
  static std::expected<CommandArgs, std::string> parse(std::string command, std::string text);

  const std::string& command() const { return command_; }

  // The channel that answers this call; save commands hand their files to the page through it
  // (platform/file_saver.hpp). Arguments read outside a call answer nobody.
  const platform::ReplyChannel& reply() const { return reply_; }
  void answer_through(platform::ReplyChannel reply) { reply_ = std::move(reply); }

  // Each reader fails with the full "invalid args `key` for command `name`: ..." text.
  std::expected<std::string, std::string> text(std::string_view key) const;
  std::expected<bool, std::string> boolean(std::string_view key) const;
  std::expected<nlohmann::json, std::string> json(std::string_view key) const;
  std::expected<std::vector<std::string>, std::string> text_list(std::string_view key) const;
  // The unparsed JSON text of the key's value, for readers that stream it.
  std::expected<std::string_view, std::string> raw(std::string_view key) const;

  // "invalid args `key` for command `name`: " followed by the reason.
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  struct Slice {
    std::size_t begin = 0, length = 0;
  };
  std::string command_;
  std::string text_;
  std::map<std::string, Slice, std::less<>> values_;
  platform::ReplyChannel reply_;
};

}  // namespace brennholt::app
