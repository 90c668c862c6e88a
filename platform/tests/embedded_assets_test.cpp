/*
 * Packs small in-memory files into archives, opens them again and checks lookup, media types,
 * digests, the version and the refusal of damaged bytes. The tests that look files up keep the
 * packed string in a local declared before the archive, because the archive is opened on a view of
 * that string.
 */
#include "platform/embedded_assets.hpp"

#include <cstring>

#include <gtest/gtest.h>

namespace brennholt::platform {
namespace {

// Borrows the text's storage, so the span is valid only while that string lives unchanged. A
// temporary passed straight into an open call lasts until the end of the full expression.
std::span<const std::byte> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string archive_of(const std::string& path, const std::string& content) {
  const AssetSource files[] = {{path, content}};
  return *pack_asset_archive(files);
}

TEST(EmbeddedAssets, FindsAndUnpacksAFile) {
  const std::string blob = archive_of("index.html", "<!doctype html><p>Привіт</p>");
  auto archive = AssetArchive::open(bytes_of(blob));
  ASSERT_TRUE(archive) << archive.error();
  const EmbeddedAsset* asset = archive->find("index.html");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->media_type, "text/html; charset=utf-8");
  EXPECT_EQ(*gzip_decompress(asset->gzip_bytes, asset->size), "<!doctype html><p>Привіт</p>");
  EXPECT_EQ(archive->find("missing.js"), nullptr);
}

TEST(EmbeddedAssets, VersionAndDigestsFollowTheContent) {
  const std::string a = archive_of("index.html", "<p>one</p>");
  const std::string b = archive_of("index.html", "<p>two</p>");
  auto first = AssetArchive::open(bytes_of(a));
  // The same bytes opened twice must agree, so neither value may depend on the opening itself.
  auto again = AssetArchive::open(bytes_of(a));
  auto other = AssetArchive::open(bytes_of(b));
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(first->version(), again->version());
  EXPECT_NE(first->version(), other->version());
  EXPECT_EQ(first->find("index.html")->digest, again->find("index.html")->digest);
  EXPECT_NE(first->find("index.html")->digest, other->find("index.html")->digest);
  EXPECT_EQ(first->find("index.html")->digest.size(), 16u);
}

TEST(EmbeddedAssets, RefusesADamagedArchive) {
  std::string blob = archive_of("host.js", "let a = 1;");
  // The cut leaves the beginning as packed, so a check of the first bytes alone could not refuse
  // it.
  EXPECT_FALSE(AssetArchive::open(bytes_of(blob.substr(0, blob.size() - 3))));
  EXPECT_FALSE(AssetArchive::open(bytes_of("NOTANARCHIVE")));
}

TEST(EmbeddedAssets, MediaTypes) {
  EXPECT_EQ(media_type_for("a/b.wasm"), "application/wasm");
  EXPECT_EQ(media_type_for("x.mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(media_type_for("noext"), "application/octet-stream");
}

}  // namespace
}  // namespace brennholt::platform
