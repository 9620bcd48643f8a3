#include "program/time_zone.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace pelmorin {
namespace {

// A file of zone rules begins with these four bytes.
bool isZoneFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "TZif";
}

bool zoneFileExists(std::string_view name) {
  namespace fs = std::filesystem;
  if (name.starts_with('/')) return isZoneFile(fs::path(name));
  // A name may not climb out of the zone folder.
  if (name.find("..") != std::string_view::npos) return false;
  const char* folder = std::getenv("TZDIR");
  const fs::path zones = folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo";
  return isZoneFile(zones / name);
}

// The start every written-out zone has: a name (three letters or more, or
// anything in <>) and an offset from UTC.
bool writtenOutZone(std::string_view text) {
  std::size_t at = 0;
  if (text.starts_with('<')) {
    at = text.find('>');
    if (at == std::string_view::npos || at < 4) return false;
    ++at;
  } else {
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    if (at < 3) return false;
  }
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

}  // namespace

std::optional<std::string> unknownTimeZone() {
  const char* variable = std::getenv("TZ");
  if (variable == nullptr || *variable == '\0') return std::nullopt;
  std::string_view zone = variable;
  if (zone.starts_with(':')) zone.remove_prefix(1);
  if (zone.empty() || zoneFileExists(zone) || writtenOutZone(zone)) return std::nullopt;
  return std::string(variable);
}

}  // namespace pelmorin
