#pragma once
// Minimal Windows executables for the tests: DOS stub, PE header of the given machine, one
// resource section holding a version resource with the given major file version.

#include <cstdint>
#include <string>

#include "corel/installer/pe_version.hpp"

namespace brennholt::corel::testing {

namespace detail {
inline void put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
}  // namespace detail

// `declared_size` other than 0 overrides the version resource's size in its data entry (the
// section then grows to hold that many bytes).
inline std::string pe_fixture(ExeArch arch, std::uint32_t major, std::uint32_t declared_size = 0) {
  using detail::put16;
  using detail::put32;
  constexpr std::uint32_t kHeaders = 0x200, kSectionRva = 0x1000, kBlockAt = 0x58, kBlockSize = 92;
  const bool x64 = arch == ExeArch::x64;
  const std::uint32_t optional_size = x64 ? 240 : 224;
  const std::uint32_t resource_size = kBlockAt + std::max(kBlockSize, declared_size);
  const std::uint32_t raw_size = (resource_size + 0x1FF) & ~0x1FFu;
  std::string b(kHeaders + raw_size, '\0');
  b[0] = 'M', b[1] = 'Z';
  put32(b, 60, 0x40);
  b.replace(0x40, 4, std::string("PE\0\0", 4));
  put16(b, 0x44, x64 ? 0x8664 : 0x014C);
  put16(b, 0x46, 1);
  put16(b, 0x54, optional_size);
  put16(b, 0x56, x64 ? 0x0022 : 0x0102);
  const std::size_t o = 0x58;
  put16(b, o, x64 ? 0x20B : 0x10B);
  if (x64) put32(b, o + 24, 0x40000000);  // the image base's low half; its high half stays 0
  else put32(b, o + 28, 0x400000);
  put32(b, o + 32, 0x1000);  // section alignment
  put32(b, o + 36, 0x200);   // file alignment
  put16(b, o + 40, 6);       // operating system version
  put16(b, o + 48, 6);       // subsystem version
  put32(b, o + 56, kSectionRva + ((resource_size + 0xFFF) & ~0xFFFu));  // image size
  put32(b, o + 60, kHeaders);
  put16(b, o + 68, 2);  // graphical subsystem
  const std::size_t directories = o + (x64 ? 112 : 96);
  put32(b, directories - 4, 16);
  put32(b, directories + 16, kSectionRva);
  put32(b, directories + 20, resource_size);
  const std::size_t section = o + optional_size;
  b.replace(section, 5, ".rsrc");
  put32(b, section + 8, resource_size);
  put32(b, section + 12, kSectionRva);
  put32(b, section + 16, raw_size);
  put32(b, section + 20, kHeaders);
  put32(b, section + 36, 0x40000040);
  // Resource tree: type 16 (version) → name 1 → language 0x409 → data entry.
  const std::size_t r = kHeaders;
  put16(b, r + 14, 1), put32(b, r + 16, 16), put32(b, r + 20, 0x80000018);
  put16(b, r + 0x18 + 14, 1), put32(b, r + 0x28, 1), put32(b, r + 0x2C, 0x80000030);
  put16(b, r + 0x30 + 14, 1), put32(b, r + 0x40, 0x409), put32(b, r + 0x44, 0x48);
  put32(b, r + 0x48, kSectionRva + kBlockAt);
  put32(b, r + 0x4C, declared_size ? declared_size : kBlockSize);
  const std::size_t v = r + kBlockAt;
  put16(b, v, kBlockSize), put16(b, v + 2, 52);
  const std::u16string key = u"VS_VERSION_INFO";
  for (std::size_t i = 0; i < key.size(); ++i) put16(b, v + 6 + 2 * i, key[i]);
  put32(b, v + 40, 0xFEEF04BD);
  put32(b, v + 44, 0x00010000);
  put32(b, v + 48, major << 16 | 3);  // file version major.3
  put32(b, v + 52, 0x00040001);
  put32(b, v + 56, major << 16);
  put32(b, v + 64, 0x3F);
  put32(b, v + 72, 0x40004);
  put32(b, v + 76, 1);
  return b;
}

}  // namespace brennholt::corel::testing
