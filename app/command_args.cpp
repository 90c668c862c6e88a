/*
 * Turns the text of a call's argument object into an index from key to position, then answers
 * typed reads from it. parse validates the whole text first, since the Skipper that finds where a
 * value ends does no checking. A typed read goes through raw, then json, then a check of the
 * value's type, and an error from an earlier step is passed on unchanged. Nothing parsed is kept,
 * so reading a key twice parses it twice.
 */
#include "app/command_args.hpp"

#include "records/found_value.hpp"
#include "records/json_text.hpp"

namespace brennholt::app {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Cursor over text already known to be valid JSON: only skips, never checks.
class Skipper {
 public:
  explicit Skipper(std::string_view text) : text_(text) {}

  std::size_t at() const { return at_; }
  char peek() {
    skip_space();
    return text_[at_];
  }
  // The character passed in is not compared; it only shows at the call which one is stepped over.
  void expect(char) {
    skip_space();
    ++at_;
  }
  // Returns the slice of the string token, quotes included.
  std::string_view string_token() {
    skip_space();
    // Steps past the opening quote, then past escapes two characters at a time, so the `\"` in
    // `"a\"b"` does not end the token.
    const std::size_t begin = at_++;
    while (text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
    ++at_;
    return text_.substr(begin, at_ - begin);
  }
  void value() {
    skip_space();
    const char c = text_[at_];
    if (c == '"') {
      string_token();
    } else if (c == '{' || c == '[') {
      std::size_t depth = 0;
      // The first pass reads an opener, so depth stays above 0 until its matching closer.
      // `[{"a":"]"}]` counts 1, 2, 1, 0: the bracket inside the string is skipped with its token.
      do {
        const char d = text_[at_];
        if (d == '"') {
          string_token();
          continue;
        }
        if (d == '{' || d == '[') ++depth;
        if (d == '}' || d == ']') --depth;
        ++at_;
      } while (depth > 0);
    } else {
      while (at_ < text_.size() && !is_space(text_[at_]) && text_[at_] != ',' && text_[at_] != '}' &&
             text_[at_] != ']')
        ++at_;
    }
  }

 private:
  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::expected<CommandArgs, std::string> CommandArgs::parse(std::string command, std::string text) {
  if (!models::is_json_text(text))
    return std::unexpected("invalid args for command `" + command + "`: the arguments are not valid JSON");
  CommandArgs args;
  args.command_ = std::move(command);
  args.text_ = std::move(text);
  Skipper in(args.text_);
  if (in.peek() != '{')
    return std::unexpected("invalid args for command `" + args.command_ + "`: the arguments are not a JSON object");
  in.expect('{');
  if (in.peek() == '}') return args;
  for (;;) {
    const std::string_view token = in.string_token();
    std::string key = token.find('\\') == std::string_view::npos
                          ? std::string(token.substr(1, token.size() - 2))
                          : nlohmann::json::parse(token).get<std::string>();
    in.expect(':');
    // Called for its skipping alone, so that the slice starts at the value and not at the space
    // before it.
    in.peek();
    const std::size_t begin = in.at();
    in.value();
    // Stored as positions, not views: moving the object out can move a short string's characters,
    // and views would dangle.
    args.values_.insert_or_assign(std::move(key), Slice{begin, in.at() - begin});
    if (in.peek() == '}') break;
    in.expect(',');
  }
  return args;
}

std::string CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(reason);
}

std::expected<std::string_view, std::string> CommandArgs::raw(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end())
    return std::unexpected(invalid(key, "command " + command_ + " missing required key " + std::string(key)));
  // The view points into this object's own text and must not outlive it.
  return std::string_view(text_).substr(it->second.begin, it->second.length);
}

std::expected<nlohmann::json, std::string> CommandArgs::json(std::string_view key) const {
  auto slice = raw(key);
  if (!slice) return std::unexpected(slice.error());
  return nlohmann::json::parse(*slice);
}

std::expected<std::string, std::string> CommandArgs::text(std::string_view key) const {
  auto value = json(key);
  if (!value) return std::unexpected(value.error());
  if (!value->is_string())
    return std::unexpected(invalid(key, models::invalid_type(models::describe_found(*value), models::kExpectString)));
  return value->get<std::string>();
}

std::expected<bool, std::string> CommandArgs::boolean(std::string_view key) const {
  auto value = json(key);
  if (!value) return std::unexpected(value.error());
  if (!value->is_boolean())
    return std::unexpected(invalid(key, models::invalid_type(models::describe_found(*value), models::kExpectBool)));
  return value->get<bool>();
}

std::expected<std::vector<std::string>, std::string> CommandArgs::text_list(std::string_view key) const {
  auto value = json(key);
  if (!value) return std::unexpected(value.error());
  if (!value->is_array())
    return std::unexpected(
        invalid(key, models::invalid_type(models::describe_found(*value), models::kExpectSequence)));
  // An empty array gives an empty list; a single element that is not a string fails the whole
  // read.
  std::vector<std::string> texts;
  for (const auto& element : *value) {
    if (!element.is_string())
      return std::unexpected(
          invalid(key, models::invalid_type(models::describe_found(element), models::kExpectString)));
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

}  // namespace brennholt::app
