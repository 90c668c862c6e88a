// Build tool: packs page files into one archive that the program embeds.
// Usage: brennholt_asset_packer <archive> <page-path>=<file> ...

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/embedded_assets.hpp"

namespace {

template <class T>
void put(std::ostream& out, T value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof(T));
}

void put_text(std::ostream& out, const std::string& text) {
  put(out, static_cast<std::uint32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brennholt::platform;
  if (argc < 2) {
    std::cerr << "usage: brennholt_asset_packer <archive> <page-path>=<file> ...\n";
    return 2;
  }
  const std::string archive_path = argv[1];
  std::ofstream out(archive_path + ".part", std::ios::binary | std::ios::trunc);
  out.write(kAssetArchiveMagic.data(), static_cast<std::streamsize>(kAssetArchiveMagic.size()));
  put(out, static_cast<std::uint32_t>(argc - 2));
  for (int i = 2; i < argc; ++i) {
    const std::string entry = argv[i];
    const auto eq = entry.find('=');
    if (eq == std::string::npos) {
      std::cerr << "asset entry without '=': " << entry << '\n';
      return 2;
    }
    const std::string page_path = entry.substr(0, eq), file = entry.substr(eq + 1);
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
      std::cerr << "cannot read " << file << '\n';
      return 1;
    }
    const std::string data = content.str();
    auto packed = gzip_compress(data);
    if (!packed) {
      std::cerr << file << ": " << packed.error() << '\n';
      return 1;
    }
    put_text(out, page_path);
    put_text(out, std::string(media_type_for(page_path)));
    put(out, static_cast<std::uint64_t>(data.size()));
    put(out, static_cast<std::uint64_t>(packed->size()));
    out.write(packed->data(), static_cast<std::streamsize>(packed->size()));
  }
  out.close();
  if (!out || std::rename((archive_path + ".part").c_str(), archive_path.c_str()) != 0) {
    std::cerr << "cannot write " << archive_path << '\n';
    return 1;
  }
  return 0;
}
