#pragma once
// The page assets packed into the program at build time: each file stored gzip-compressed
// under its page path, with its media type.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brennholt::platform {

struct EmbeddedAsset {
  std::string_view media_type;
  std::span<const std::byte> gzip_bytes;
  std::uint64_t size = 0;  // uncompressed
  std::string digest;      // 16 hex digits of a 64-bit FNV-1a hash of the stored bytes
};

class AssetArchive {
 public:
  // Reads the index of a packed archive; the bytes must outlive the archive.
  static std::expected<AssetArchive, std::string> open(std::span<const std::byte> blob);

  const EmbeddedAsset* find(std::string_view path) const;
  std::size_t size() const { return assets_.size(); }
  // 16 hex digits that change whenever any packed file changes: a build of the pages.
  const std::string& version() const { return version_; }

 private:
  std::map<std::string, EmbeddedAsset, std::less<>> assets_;
  std::string version_;
};

// The archive format written by the packer: "BHASSET1", u32 count, then per file
// u32 path length, path, u32 type length, type, u64 size, u64 gzip length, gzip bytes.
inline constexpr std::string_view kAssetArchiveMagic = "BHASSET1";

// One file to pack: its page path and its bytes.
struct AssetSource {
  std::string page_path;
  std::string content;
};

// The archive of the given files, each compressed; the one writer of the format above.
std::expected<std::string, std::string> pack_asset_archive(std::span<const AssetSource> files);

std::expected<std::string, std::string> gzip_compress(std::string_view data);
std::expected<std::string, std::string> gzip_decompress(std::span<const std::byte> data,
                                                       std::uint64_t expected_size);

// Media type from a file name's extension ("application/octet-stream" when unknown).
std::string_view media_type_for(std::string_view path);

}  // namespace brennholt::platform
