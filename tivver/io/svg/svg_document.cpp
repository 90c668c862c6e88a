/*
 * Holds a drawing as a tree of elements and writes it recursively in one fixed form, so equal
 * trees give equal text. Values and text are stored raw and escaped only on writing; element and
 * attribute names are written as they stand.
 */
#include "tivver/io/svg/svg_document.hpp"

#include <algorithm>

namespace tivver::svg {

namespace {

// Quotes need escaping only inside attribute values. Each input character is looked at once, so an
// ampersand produced here is not escaped again.
void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (in_attribute) {
          out += "&quot;";
        } else {
          out += c;
        }
        break;
      case '\'':
        if (in_attribute) {
          out += "&apos;";
        } else {
          out += c;
        }
        break;
      default: out += c;
    }
  }
}

void append_element(std::string& out, const SvgElement& e) {
  out += '<';
  out += e.name;
  // Sorting pointers leaves the const element's own attribute order untouched.
  std::vector<const std::pair<std::string, std::string>*> sorted;
  sorted.reserve(e.attributes.size());
  for (const auto& attribute : e.attributes) sorted.push_back(&attribute);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* attribute : sorted) {
    out += ' ';
    out += attribute->first;
    out += "=\"";
    append_escaped(out, attribute->second, true);
    out += '"';
  }
  if (e.text.empty() && e.children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  append_escaped(out, e.text, false);
  for (const SvgElement& child : e.children) {
    out += '\n';
    append_element(out, child);
  }
  if (!e.children.empty()) out += '\n';
  out += "</";
  out += e.name;
  out += '>';
}

}  // namespace

// Lets a chain on a temporary end in an rvalue that add can move from instead of copying. Inside,
// *this is an lvalue, so the call reaches the other overload and does not recurse.
SvgElement&& SvgElement::set(std::string_view attribute, std::string value) && {
  set(attribute, std::move(value));
  return std::move(*this);
}

SvgElement& SvgElement::set(std::string_view attribute, std::string value) & {
  for (auto& [existing_name, existing] : attributes) {
    if (existing_name == attribute) {
      existing = std::move(value);
      return *this;
    }
  }
  attributes.emplace_back(std::string(attribute), std::move(value));
  return *this;
}

// The reference lasts until the next add to the same parent, which may reallocate the children.
SvgElement& SvgElement::add(SvgElement child) {
  children.push_back(std::move(child));
  return children.back();
}

SvgElement element(std::string name) {
  SvgElement result;
  result.name = std::move(name);
  return result;
}

std::string svg_text(const SvgElement& root) {
  std::string out;
  append_element(out, root);
  return out;
}

}  // namespace tivver::svg
