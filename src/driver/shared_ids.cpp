#include "driver/shared_ids.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "json/utf8.h"
#include "requests/golden_files.h"

namespace driver {
namespace {

/// The lower-case letter of `c` in the Latin (ASCII, Latin-1, Latin
/// Extended-A), Greek and Cyrillic alphabets, which is where ids in letters
/// that Windows file names match without regard to case come from; any other
/// character is its own.
char32_t lowerLetter(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À..Þ, not ×
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    return c | 1;  // even upper, odd lower
  }
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;  // odd upper
  if (c == 0x178) return 0xFF;                                                                // Ÿ
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;                                // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                                              // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

/// `id` with every letter in lower case (see lowerLetter); bytes that are not
/// UTF-8 are kept as they are.
std::string foldCase(const std::string& id) {
  std::string folded;
  folded.reserve(id.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(id.data());
  for (std::size_t i = 0; i < id.size();) {
    const std::size_t length = json::detail::wellFormedLength(bytes + i, id.size() - i);
    if (length == 0) {
      folded += id[i++];
      continue;
    }
    char32_t c = length == 1 ? bytes[i] : bytes[i] & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
    json::detail::appendUtf8(folded, lowerLetter(c));
    i += length;
  }
  return folded;
}

}  // namespace

SharedIds findSharedIds(const std::vector<TestMessage>& tests, const std::string& cataloguePath,
                        bool namesIgnoreCase) {
  SharedIds shared;
  shared.rewrittenLater.assign(tests.size(), false);
  std::unordered_map<std::string, int> counts;
  std::unordered_map<std::string, std::vector<std::string>> spellings;  // folded id: its spellings, in order
  std::vector<std::string> repeatedInOrder, foldedInOrder;
  std::unordered_map<std::string, std::size_t> lastWithKey;  // the key the platform's files go by
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const std::string& id = tests[i].ID;
    const int count = ++counts[id];
    if (count == 1) {
      const std::string folded = foldCase(id);
      std::vector<std::string>& forms = spellings[folded];
      if (forms.empty()) foldedInOrder.push_back(folded);
      forms.push_back(id);
    } else if (count == 2) {
      repeatedInOrder.push_back(id);
    }
    const std::string key = namesIgnoreCase ? foldCase(id) : id;
    if (auto it = lastWithKey.find(key); it != lastWithKey.end()) shared.rewrittenLater[it->second] = true;
    lastWithKey[key] = i;
  }
  for (const std::string& id : repeatedInOrder) {
    shared.warnings.push_back("Warning: the id " + id + " appears " + std::to_string(counts[id]) + " times in " +
                              cataloguePath + "; its files are written by each in turn");
  }
  for (const std::string& folded : foldedInOrder) {
    const std::vector<std::string>& forms = spellings[folded];
    for (std::size_t k = 1; k < forms.size(); ++k) {
      shared.warnings.push_back("Warning: the ids " + forms[0] + " and " + forms[k] +
                                " differ only in letter case; on Windows they share their files");
    }
  }
  return shared;
}

void forgetRewrittenReceivedFile(requests::Verdict& verdict, const config::RunSettings& settings) {
  if (verdict.kind != requests::Verdict::Kind::kGoldenDiffers) return;
  verdict.reason = "Golden file differs: " + requests::goldenFilePath(settings, verdict.id) +
                   " (a later test with the same id rewrites its .received file)";
}

}  // namespace driver
