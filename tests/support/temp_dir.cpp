/*
 * Gives each test a fresh directory under the system temporary directory and deletes it, with its
 * contents, on destruction. It also provides whole-file binary read and write helpers.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in the buffer itself, so the buffer then holds the
  // created name.
  std::string pattern = (std::filesystem::temp_directory_path() / "synorama-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path = pattern + "/";
}

TempDir::~TempDir() {
  // Errors are swallowed, so a destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// A missing file leaves the stream failed and yields an empty result.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFileText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
