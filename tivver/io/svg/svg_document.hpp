#pragma once
// A minimal SVG document builder: elements with attributes, text and children, written in
// one fixed text form (attributes sorted by name, every element on a line of its own).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tivver::svg {

struct SvgElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // written sorted by name
  std::string text;                                             // written right after the start tag
  std::vector<SvgElement> children;

  // Adds an attribute (or replaces one of the same name) and returns the element.
  SvgElement& set(std::string_view attribute, std::string value) &;
  SvgElement&& set(std::string_view attribute, std::string value) &&;
  // Appends a child and returns it.
  SvgElement& add(SvgElement child);
};

SvgElement element(std::string name);

// "<name" and the attributes sorted by name in byte order with their values escaped
// (& < > " '); then "/>" for an element without text or children, otherwise ">", the escaped
// text (& < >), each child after a line break, a line break after the last child, and the end
// tag. No XML declaration.
std::string svg_text(const SvgElement& root);

}  // namespace tivver::svg
