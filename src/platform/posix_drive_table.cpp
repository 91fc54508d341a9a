// The drive table of the POSIX backend and the parser of its QOR_DRIVES text.
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "platform/cp1251.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform {
namespace {

bool IsLetter(char c) {
  const char u = Cp1251UpperChar(c);
  return u >= 'A' && u <= 'Z';
}

std::uint64_t ParseCount(std::string_view digits, std::string_view entry) {
  if (digits.empty()) {
    throw std::invalid_argument("drive table: empty number in \"" + std::string(entry) + "\"");
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      throw std::invalid_argument("drive table: bad number in \"" + std::string(entry) + "\"");
    }
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) {
      throw std::invalid_argument("drive table: number too large in \"" + std::string(entry) +
                                  "\"");
    }
    value = value * 10 + digit;
  }
  return value;
}

DriveMapping ParseEntry(std::string_view entry) {
  if (entry.size() < 3 || !IsLetter(entry[0]) || entry[1] != '=') {
    throw std::invalid_argument("drive table: expected LETTER=/folder, got \"" +
                                std::string(entry) + "\"");
  }
  DriveMapping drive;
  drive.letter = Cp1251UpperChar(entry[0]);
  std::string_view rest = entry.substr(2);
  std::size_t comma = rest.find(',');
  const std::string_view folder = rest.substr(0, comma);
  if (folder.empty() || folder[0] != '/') {
    throw std::invalid_argument("drive table: folder must be absolute in \"" + std::string(entry) +
                                "\"");
  }
  drive.hostRoot = std::string(folder);
  while (comma != std::string_view::npos) {
    rest = rest.substr(comma + 1);
    comma = rest.find(',');
    const std::string_view option = rest.substr(0, comma);
    constexpr std::string_view kFree = "free=";
    if (option.substr(0, kFree.size()) != kFree || drive.freeCap) {
      throw std::invalid_argument("drive table: unknown or repeated option \"" +
                                  std::string(option) + "\"");
    }
    drive.freeCap = ParseCount(option.substr(kFree.size()), entry);
  }
  return drive;
}

}  // namespace

std::vector<DriveMapping> ParseDriveTable(std::string_view text) {
  std::vector<DriveMapping> drives;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = text.substr(start, end - start);
    if (!entry.empty()) {
      DriveMapping drive = ParseEntry(entry);
      for (const DriveMapping& other : drives) {
        if (other.letter == drive.letter) {
          throw std::invalid_argument(std::string("drive table: drive ") + drive.letter +
                                      " given twice");
        }
      }
      drives.push_back(std::move(drive));
    }
    start = end + 1;
  }
  if (drives.empty()) throw std::invalid_argument("drive table: no drive given");
  return drives;
}

namespace posix {
namespace {

// "/" stays; repeated slashes collapse; a trailing slash goes.
std::string NormaliseRoot(std::string_view root) {
  std::string out;
  for (char c : root) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty()) out = "/";
  return out;
}

std::string Canonical(const std::string& root) {
  char buffer[PATH_MAX];
  if (::realpath(root.c_str(), buffer) != nullptr) return buffer;
  return root;
}

// True when `root` is `path` or a leading run of whole components of it.
bool IsPrefixFolder(std::string_view root, std::string_view path, std::string_view* rest) {
  if (root == "/") {
    if (path.empty() || path[0] != '/') return false;
    *rest = path.substr(1);
    return true;
  }
  if (path.substr(0, root.size()) != root) return false;
  if (path.size() == root.size()) {
    *rest = {};
    return true;
  }
  if (path[root.size()] != '/') return false;
  *rest = path.substr(root.size() + 1);
  return true;
}

}  // namespace

DriveTable::DriveTable(std::vector<DriveMapping> drives) {
  for (DriveMapping& mapping : drives) {
    const char letter = Cp1251UpperChar(mapping.letter);
    if (letter < 'A' || letter > 'Z' || Find(letter) != nullptr) continue;
    Drive drive;
    drive.letter = letter;
    drive.root = NormaliseRoot(mapping.hostRoot);
    drive.canonicalRoot = Canonical(drive.root);
    drive.freeCap = mapping.freeCap;
    mask_ |= 1u << (letter - 'A');
    drives_.push_back(std::move(drive));
  }
}

const Drive* DriveTable::Find(char letter) const {
  const char upper = Cp1251UpperChar(letter);
  for (const Drive& drive : drives_) {
    if (drive.letter == upper) return &drive;
  }
  return nullptr;
}

const Drive* DriveTable::Locate(std::string_view hostPath, std::string_view* rest) const {
  const Drive* best = nullptr;
  std::size_t bestLength = 0;
  std::string_view bestRest;
  // Drives are kept in the order given; on equal length the earlier letter wins.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Drive* drive = Find(letter);
    if (drive == nullptr) continue;
    for (const std::string* root : {&drive->canonicalRoot, &drive->root}) {
      std::string_view candidateRest;
      if (IsPrefixFolder(*root, hostPath, &candidateRest) &&
          (best == nullptr || root->size() > bestLength)) {
        best = drive;
        bestLength = root->size();
        bestRest = candidateRest;
      }
    }
  }
  if (best != nullptr) *rest = bestRest;
  return best;
}

}  // namespace posix
}  // namespace qor::platform
