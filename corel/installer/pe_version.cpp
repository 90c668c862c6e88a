/*
 * Reads an executable's architecture and major file version directly from its bytes, without any
 * Windows call. read_exe_version walks from the DOS header to the PE headers, the section table
 * and the three levels of the resource tree, and ends at the version block. ExeFile fetches each
 * piece, file_offset turns addresses in the loaded image into positions in the file, and u16 and
 * u32 decode the numbers. A short read, an unexpected value or a missing entry ends the walk with
 * nothing, so a result is never partly filled.
 */
#include "corel/installer/pe_version.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace brennholt::corel {
namespace {

constexpr std::uint16_t kMachineX64 = 0x8664;
constexpr std::uint16_t kMachineX86 = 0x014C;
constexpr std::uint16_t kOptionalMagic32 = 0x10B;
constexpr std::uint16_t kOptionalMagic64 = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000;
// A resource directory level lists at most this many entries before we give up on it.
constexpr std::uint32_t kMaxDirectoryEntries = 4096;
constexpr std::uint16_t kMaxSections = 96;

std::uint16_t u16(const std::string& bytes, std::size_t at) {
  // Little-endian: the bytes 64 86 (hex) give 0x8664. The casts to unsigned char stop a byte of
  // 0x80 or more from being sign-extended into the upper bits. The caller must make sure that both
  // bytes exist, as nothing is checked here.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}
std::uint32_t u32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(u16(bytes, at)) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

struct Section {
  std::uint32_t virtual_address, virtual_size, raw_offset, raw_size;
};

class ExeFile {
 public:
  explicit ExeFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool open() const { return in_.is_open(); }

  // Exactly `count` bytes at `offset`, or nothing.
  std::optional<std::string> read(std::uint64_t offset, std::size_t count) {
    // The buffer is allocated before the file's length is known, so callers bound `count` first
    // when it comes from the file.
    std::string bytes(count, '\0');
    // An earlier read past the end leaves the stream in a failed state, in which seeking and
    // reading would fail too.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_ || !in_.read(bytes.data(), static_cast<std::streamsize>(count))) return std::nullopt;
    return bytes;
  }

 private:
  std::ifstream in_;
};

// Maps a range of the loaded image to its file position. With a section at address 0x1000 and file
// offset 0x400, address 0x1200 gives 0x400 + 0x200 = 0x600. The whole range must lie in one
// section's bytes on disk, since memory beyond raw_size has nothing in the file. The sums are made
// in 64 bits so that a huge address or size cannot wrap round and pass.
std::optional<std::uint64_t> file_offset(const std::vector<Section>& sections, std::uint32_t rva, std::uint32_t size) {
  for (const auto& s : sections) {
    const std::uint32_t span = std::max(s.virtual_size, s.raw_size);
    if (rva >= s.virtual_address && std::uint64_t{rva} - s.virtual_address + size <= span &&
        std::uint64_t{rva} - s.virtual_address + size <= s.raw_size)
      return std::uint64_t{s.raw_offset} + (rva - s.virtual_address);
  }
  return std::nullopt;
}

// One level of the resource tree: the entry with `id`, or the first entry when no id is asked.
std::optional<std::uint32_t> directory_entry(ExeFile& file, std::uint64_t section_base, std::uint32_t directory,
                                             std::optional<std::uint32_t> id) {
  const auto header = file.read(section_base + directory, 16);
  if (!header) return std::nullopt;
  // The 16-byte header ends with two counts: the entries with names, then the entries with numeric
  // ids. An entry takes 8 bytes, its id or name followed by an offset.
  const std::uint32_t named = u16(*header, 12), ids = u16(*header, 14);
  if (named + ids == 0 || named + ids > kMaxDirectoryEntries) return std::nullopt;
  const auto entries = file.read(section_base + directory + 16, std::size_t{8} * (named + ids));
  if (!entries) return std::nullopt;
  if (!id) return u32(*entries, 4);
  // Named entries come first in the table, so the search for a number starts behind them.
  for (std::uint32_t i = named; i < named + ids; ++i)
    if (u32(*entries, 8 * i) == *id) return u32(*entries, 8 * i + 4);
  return std::nullopt;
}

std::optional<std::uint32_t> major_of_version_block(const std::string& block) {
  // VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" with its NUL in
  // UTF-16, padding to four bytes, then the fixed block as the root value.
  constexpr std::size_t kValueAt = 40;
  // The value's position is fixed: 6 bytes of lengths and type plus 32 bytes of key make 38,
  // padded to 40.
  if (block.size() < kValueAt) return std::nullopt;
  // The block's own length is trusted no further than the bytes actually read.
  const std::size_t length = std::min<std::size_t>(u16(block, 0), block.size());
  const std::size_t value_length = u16(block, 2);
  // At least 16 bytes of value are required, which covers the signature at offset 0 and the
  // version word read at offset 8.
  if (value_length < 16 || kValueAt + value_length > length) return std::nullopt;
  if (u32(block, kValueAt) != kFixedInfoSignature) return std::nullopt;
  // The upper half of this word is the major number: 0x00180001 gives 24.
  return u32(block, kValueAt + 8) >> 16;
}

}  // namespace

std::optional<ExeVersionFacts> read_exe_version(const std::filesystem::path& exe) {
  ExeFile file(exe);
  if (!file.open()) return std::nullopt;
  const auto dos = file.read(0, 64);
  if (!dos || dos->compare(0, 2, "MZ") != 0) return std::nullopt;
  const std::uint32_t pe_at = u32(*dos, 60);
  const auto signature = file.read(pe_at, 6);
  // The explicit length 4 keeps the two NULs in the comparison; a plain literal would end after
  // "PE".
  if (!signature || signature->compare(0, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
  ExeVersionFacts facts;
  const std::uint16_t machine = u16(*signature, 4);
  if (machine == kMachineX64) facts.arch = ExeArch::x64;
  else if (machine == kMachineX86) facts.arch = ExeArch::x86;
  else return std::nullopt;

  const auto coff = file.read(pe_at + 4, 20);
  if (!coff) return std::nullopt;
  const std::uint16_t section_count = u16(*coff, 2), optional_size = u16(*coff, 16);
  if (section_count == 0 || section_count > kMaxSections) return std::nullopt;
  // The optional header starts 24 bytes in, behind the 4-byte signature and the 20-byte COFF
  // header.
  const auto optional = file.read(pe_at + 24, optional_size);
  if (!optional || optional_size < 2) return std::nullopt;
  const std::uint16_t magic = u16(*optional, 0);
  // The data directories start at a different place in 64-bit and 32-bit headers, and any other
  // magic gives 0 and is refused below. The directory count is the four bytes just before them.
  const std::size_t directories_at = magic == kOptionalMagic64 ? 112 : magic == kOptionalMagic32 ? 96 : 0;
  if (directories_at == 0 || optional_size < directories_at) return std::nullopt;
  const std::uint32_t directory_count = u32(*optional, directories_at - 4);
  // A directory entry takes 8 bytes, so the resource entry is at 112 + 16 = 128 in a 64-bit header
  // and at 96 + 16 = 112 in a 32-bit one.
  const std::size_t resource_at = directories_at + 8 * kResourceDirectoryIndex;
  if (directory_count <= kResourceDirectoryIndex || optional_size < resource_at + 8) return std::nullopt;
  const std::uint32_t resource_rva = u32(*optional, resource_at);

  // The section table follows the optional header at once, whose size is taken from the file and
  // not assumed.
  const auto table = file.read(std::uint64_t{pe_at} + 24 + optional_size, std::size_t{40} * section_count);
  if (!table) return std::nullopt;
  std::vector<Section> sections;
  for (std::size_t i = 0; i < section_count; ++i)
    sections.push_back({u32(*table, 40 * i + 12), u32(*table, 40 * i + 8), u32(*table, 40 * i + 20), u32(*table, 40 * i + 16)});
  const auto base = file_offset(sections, resource_rva, 16);
  // An address of zero means that the program has no resources.
  if (!resource_rva || !base) return std::nullopt;

  // Type, then name, then language; each step must lead to a subdirectory, the last to data.
  auto entry = directory_entry(file, *base, 0, kVersionResourceType);
  if (!entry || !(*entry & kSubdirectoryBit)) return std::nullopt;
  // Offsets in the tree count from the start of the resource data, and the top bit is a flag that
  // must be cleared first: 0x80000018 leads to the directory at base + 0x18. Name and language are
  // not chosen, so the first entry of both levels is taken.
  entry = directory_entry(file, *base, *entry & ~kSubdirectoryBit, std::nullopt);
  if (!entry || !(*entry & kSubdirectoryBit)) return std::nullopt;
  entry = directory_entry(file, *base, *entry & ~kSubdirectoryBit, std::nullopt);
  if (!entry || (*entry & kSubdirectoryBit)) return std::nullopt;
  const auto data_entry = file.read(*base + *entry, 16);
  if (!data_entry) return std::nullopt;
  const std::uint32_t data_rva = u32(*data_entry, 0), data_size = u32(*data_entry, 4);
  if (data_size < 1 || data_size > kMaxVersionResourceBytes) return std::nullopt;
  // Unlike the tree's offsets, this address counts from the start of the loaded image, so it goes
  // through the section table again.
  const auto data_at = file_offset(sections, data_rva, data_size);
  if (!data_at) return std::nullopt;
  const auto block = file.read(*data_at, data_size);
  if (!block) return std::nullopt;
  const auto major = major_of_version_block(*block);
  if (!major) return std::nullopt;
  facts.major = *major;
  return facts;
}

}  // namespace brennholt::corel
