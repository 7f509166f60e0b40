// A scratch directory for one test, removed with everything in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TempDir {
  std::string path;  // ends in "/"
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(std::string_view name) const { return path + std::string(name); }
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFileText(const std::string& path, std::string_view text);
std::string ReadFileText(const std::string& path);
