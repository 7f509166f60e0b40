/*
 * Packs and unpacks the rearm options as one string: '1' or '0' for /NC, the kConfigSize bytes of
 * the encoded configuration record, the hot key text, a NUL, then the data directory up to the
 * end.
 */
#include "synorama/rearm_options.h"

#include <cstdint>

#include "database/records.h"

std::string EncodeRearmOptions(const Synorama& from) {
  std::string options(1, from.noColor ? '1' : '0');
  std::uint8_t config[kConfigSize];
  EncodeConfig(from.config, config);
  options.append(reinterpret_cast<const char*>(config), sizeof config);
  options += from.hotKeyText;
  options += '\0';
  options += from.dataDirectory;
  return options;
}

bool ApplyRearmOptions(std::string_view options, Synorama& to) {
  if (options.size() < 1 + kConfigSize + 1) return false;
  to.noColor = options[0] == '1';
  to.config = DecodeConfig(reinterpret_cast<const std::uint8_t*>(options.data()) + 1);
  std::string_view rest = options.substr(1 + kConfigSize);
  std::size_t end = rest.find('\0');
  to.hotKeyText = std::string(rest.substr(0, end));
  // Without a NUL, the whole rest is taken as the hot key text and the directory is emptied.
  to.dataDirectory = end == std::string_view::npos ? std::string() : std::string(rest.substr(end + 1));
  return true;
}
