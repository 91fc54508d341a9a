// Whatever bytes and lengths they are given, the pointer and buffer forms of the language
// layer stay inside the text they were handed (run under AddressSanitizer in CI).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "messages/bsmssg.hpp"
#include "messages/tslang.hpp"
#include "messages/turstring.hpp"
#include "messages/zmsg.hpp"

namespace qor::messages {
namespace {

// Random bytes biased towards the markers and separators the code looks for.
std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  static const std::uint8_t kSpecial[] = {0x00, 0x04, 0x05, '^', '&', '$', '|', '#', 0xFF};
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) {
    const unsigned r = rng() % 4;
    b = r == 0 ? kSpecial[rng() % sizeof kSpecial] : static_cast<std::uint8_t>(rng());
  }
  return out;
}

TEST(Bounds, GetTextLangStaysInsideTheGivenLength) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = rng() % 40 + 1;
    const std::vector<std::uint8_t> bytes = RandomBytes(rng, n);
    // An exactly sized heap copy: any read past it is caught by the sanitizer.
    auto exact = std::make_unique<char[]>(n);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    const auto lang = static_cast<TAGELangType>(rng() % 4);
    const bool visible = rng() % 2 == 0;
    const char* out = nullptr;
    const int len = GetTextLang(lang, exact.get(), static_cast<int>(n), visible, &out);
    ASSERT_GE(len, 0);
    if (len > 0) {
      ASSERT_GE(out, exact.get());
      ASSERT_LE(out + len, exact.get() + n);
    }
  }
}

TEST(Bounds, RecordsAndBuffersAreReadOnlyWithinTheirSpans) {
  std::mt19937 rng(777);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = rng() % 24;
    const std::vector<std::uint8_t> bytes = RandomBytes(rng, n);
    auto exact = std::make_unique<std::uint8_t[]>(n ? n : 1);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    const std::span<const std::uint8_t> span(exact.get(), n);
    URString s;
    const std::size_t used = s.Push(span);
    ASSERT_LE(used, n == 0 ? 4u : n);
    ASSERT_LE(s.GLen(2) + (used ? 4 : 0), n == 0 ? 4u : n);
    URString t;
    t.AssignBuffer(span);
    ASSERT_LE(t.GLen(2), n > 6 ? n - 6 : 0u);
    const std::string packed = S_URStr::GText(span);
    ASSERT_LE(packed.size(), n > 2 ? n - 2 : 2u);
    // Writing never goes past the span either.
    auto outBuf = std::make_unique<std::uint8_t[]>(n ? n : 1);
    const std::span<std::uint8_t> out(outBuf.get(), n);
    ASSERT_LE(t.Pop(out), n);
    ASSERT_LE(S_URStr::SText(std::string(bytes.begin(), bytes.end()), out), n);
  }
}

TEST(Bounds, MergingAndComposingHandleAnyText) {
  std::mt19937 rng(99);
  for (int round = 0; round < 2000; ++round) {
    const std::vector<std::uint8_t> a = RandomBytes(rng, rng() % 30);
    const std::vector<std::uint8_t> b = RandomBytes(rng, rng() % 30);
    const std::string tmpl(a.begin(), a.end());
    const std::string param(b.begin(), b.end());
    TBsMssg m;
    m.CreateText(tmpl, param);
    // Every byte but the "$" marks survives the merge.
    const auto notDollar = [](const std::string& s) {
      return s.size() - static_cast<std::size_t>(std::count(s.begin(), s.end(), '$'));
    };
    ASSERT_EQ(m.Text().size(), notDollar(tmpl) + notDollar(param));
    // Number 0 returns the text itself; every other number fills or blanks each "$".
    const std::string composed = creat_msg(param, 1 + static_cast<int>(rng() % 2200));
    ASSERT_EQ(composed.find('$'), std::string::npos);
  }
}

}  // namespace
}  // namespace qor::messages
