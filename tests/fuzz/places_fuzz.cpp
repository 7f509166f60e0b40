// What the programs take from their environment and command line before
// they open anything: XDG_DATA_HOME, HOME and the program's directory make
// the places for the files; a tail of --help or --version stops the start.
// Input: the values separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/running_program.h"
#include "database/data_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> values(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      values.emplace_back();
    else
      values.back() += static_cast<char>(data[i]);
  }
  values.resize(std::max<std::size_t>(values.size(), 3));
  const char* dataHome = values[0] == "-" ? nullptr : values[0].c_str();
  const std::string place = PrivateDataDirectoryFrom(dataHome, values[1].c_str());
  // A private place is absolute and its own directory, or there is none.
  if (!place.empty() && (place.front() != '/' || !place.ends_with("/synorama/"))) std::abort();
  const std::string shared = SharedDataDirectory(values[2]);
  if (!shared.ends_with("share/synorama/")) std::abort();

  std::vector<char*> argv;
  for (std::string& value : values) argv.push_back(value.data());
  InfoRequest request = InfoRequestOf(static_cast<int>(argv.size()), argv.data());
  if (request != InfoRequest::None && argv.size() != 2) std::abort();
  return 0;
}
