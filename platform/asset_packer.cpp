// Build tool: packs page files into one archive that the program embeds.
// Usage: brennholt_asset_packer <archive> <page-path>=<file> ...

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/embedded_assets.hpp"

int main(int argc, char** argv) {
  using namespace brennholt::platform;
  if (argc < 2) {
    std::cerr << "usage: brennholt_asset_packer <archive> <page-path>=<file> ...\n";
    return 2;
  }
  std::vector<AssetSource> files;
  for (int i = 2; i < argc; ++i) {
    const std::string entry = argv[i];
    const auto eq = entry.find('=');
    if (eq == std::string::npos) {
      std::cerr << "asset entry without '=': " << entry << '\n';
      return 2;
    }
    const std::string file = entry.substr(eq + 1);
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
      std::cerr << "cannot read " << file << '\n';
      return 1;
    }
    files.push_back({entry.substr(0, eq), content.str()});
  }
  auto archive = pack_asset_archive(files);
  if (!archive) {
    std::cerr << archive.error() << '\n';
    return 1;
  }
  // Written beside and renamed, so an interrupted build never leaves half an archive.
  const std::string path = argv[1], part = path + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out.write(archive->data(), static_cast<std::streamsize>(archive->size()));
  out.close();
  if (!out || std::rename(part.c_str(), path.c_str()) != 0) {
    std::cerr << "cannot write " << path << '\n';
    return 1;
  }
  return 0;
}
