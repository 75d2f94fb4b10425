// A scratch folder of small image files written by a test and removed after it,
// for loaders that read the asset layout from disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/gfx/image.h"

namespace morevanth::testing {

class TempAssetDir {
 public:
  TempAssetDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        info == nullptr ? std::string("fixture") : std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    root_ = std::filesystem::temp_directory_path() /
            ("morevanth_" + name + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TempAssetDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAssetDir(const TempAssetDir&) = delete;
  TempAssetDir& operator=(const TempAssetDir&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Writes `image` as a PNG at `relative` (folders created); the full path.
  std::filesystem::path write_png(const std::string& relative, const gfx::Image& image) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    const std::vector<std::uint8_t> bytes = gfx::encode_png(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Writes bytes that are not an image.
  std::filesystem::path write_text(const std::string& relative, const std::string& text) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace morevanth::testing
