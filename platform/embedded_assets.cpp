/*
 * Packs page files into one binary archive and reads it back. The archive is the magic text and a
 * count, then for each file its path, media type, original size, compressed size and gzip data.
 * pack_asset_archive writes these fields in the order AssetArchive::open reads them, so the two
 * must change together. Integers are stored in the machine's own byte order, which writer and
 * reader must share.
 */
#include "platform/embedded_assets.hpp"

#include <array>
#include <cstring>
#include <utility>

#include <zlib.h>

namespace brennholt::platform {
namespace {

// Walks the archive with a bounds check before each step. A failed read or take moves nothing, and
// at_ never passes the end.
class Cursor {
 public:
  explicit Cursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

  template <class T>
  bool read(T& value) {
    // Compares with what remains rather than adding to at_: the subtraction cannot wrap, while at_
    // plus a huge stored length could.
    if (bytes_.size() - at_ < sizeof(T)) return false;
    // Copied because a field after a text of arbitrary length may be unaligned.
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool take(std::size_t n, std::span<const std::byte>& out) {
    if (bytes_.size() - at_ < n) return false;
    // The result is a view into the input, not a copy.
    out = bytes_.subspan(at_, n);
    at_ += n;
    return true;
  }

 private:
  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
};

std::string_view as_text(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// 64-bit FNV-1a: a fingerprint of page files for cache validation, not a security check.
std::uint64_t fnv1a(std::span<const std::byte> bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
  for (std::byte b : bytes) hash = (hash ^ std::to_integer<std::uint64_t>(b)) * 0x100000001b3ULL;
  return hash;
}

// Fills fixed-width digits from the right, so 255 gives "00000000000000ff".
std::string hex64(std::uint64_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kHex[value & 15];
  return out;
}

}  // namespace

std::expected<AssetArchive, std::string> AssetArchive::open(std::span<const std::byte> blob) {
  Cursor in(blob);
  std::span<const std::byte> magic;
  std::uint32_t count = 0;
  if (!in.take(kAssetArchiveMagic.size(), magic) || as_text(magic) != kAssetArchiveMagic || !in.read(count))
    return std::unexpected("embedded page assets are damaged");
  AssetArchive archive;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t path_length = 0, type_length = 0;
    std::uint64_t size = 0, gzip_length = 0;
    std::span<const std::byte> path, type, data;
    // The first field that does not fit ends the chain and rejects the whole archive, so no
    // partial set of assets is returned.
    if (!in.read(path_length) || !in.take(path_length, path) || !in.read(type_length) ||
        !in.take(type_length, type) || !in.read(size) || !in.read(gzip_length) || !in.take(gzip_length, data))
      return std::unexpected("embedded page assets are damaged");
    // The fingerprint covers the compressed bytes, not the original content.
    archive.assets_.emplace(std::string(as_text(path)), EmbeddedAsset{as_text(type), data, size, hex64(fnv1a(data))});
  }
  // Taken over the whole blob, so a changed path or media type alters the version as well as
  // changed data.
  archive.version_ = hex64(fnv1a(blob));
  return archive;
}

const EmbeddedAsset* AssetArchive::find(std::string_view path) const {
  auto it = assets_.find(path);
  return it == assets_.end() ? nullptr : &it->second;
}

namespace {

// Appends the value's raw bytes. The width of T is part of the format, which is why the callers
// cast sizes to the exact type that open reads.
template <class T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void put_text(std::string& out, std::string_view text) {
  put(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

}  // namespace

std::expected<std::string, std::string> pack_asset_archive(std::span<const AssetSource> files) {
  std::string archive(kAssetArchiveMagic);
  put(archive, static_cast<std::uint32_t>(files.size()));
  for (const AssetSource& file : files) {
    auto packed = gzip_compress(file.content);
    if (!packed) return std::unexpected(file.page_path + ": " + packed.error());
    put_text(archive, file.page_path);
    put_text(archive, media_type_for(file.page_path));
    put(archive, static_cast<std::uint64_t>(file.content.size()));
    put(archive, static_cast<std::uint64_t>(packed->size()));
    archive += *packed;
  }
  return archive;
}

std::expected<std::string, std::string> gzip_compress(std::string_view data) {
  z_stream stream{};
  // Window bits 15 + 16 asks zlib for a gzip wrapper, which browsers accept as Content-Encoding.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::unexpected("cannot start compression");
  // deflateBound gives the largest size the result can have, so one deflate call with Z_FINISH can
  // complete; the string is then cut to the bytes produced.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) return std::unexpected("compression failed");
  return out;
}

// The buffer is exactly expected_size long, and both checks at the end are needed. With 100
// expected, a stream holding 120 bytes runs out of room before Z_STREAM_END, while one holding 80
// ends properly but fails the size comparison.
std::expected<std::string, std::string> gzip_decompress(std::span<const std::byte> data,
                                                       std::uint64_t expected_size) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::unexpected("cannot start decompression");
  std::string out(expected_size, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&stream, Z_FINISH);
  const auto produced = stream.total_out;
  inflateEnd(&stream);
  if (rc != Z_STREAM_END || produced != expected_size) return std::unexpected("embedded asset is damaged");
  return out;
}

std::string_view media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".dxf", "application/dxf"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".map", "application/json"},
  }};
  // Matches the end of the path, case included, so "app.js.map" takes the type of ".map". The dot
  // is part of each suffix, which keeps "app.mjs" from matching ".js".
  for (const auto& [extension, type] : kTypes)
    if (path.size() >= extension.size() && path.substr(path.size() - extension.size()) == extension) return type;
  return "application/octet-stream";
}

}  // namespace brennholt::platform
