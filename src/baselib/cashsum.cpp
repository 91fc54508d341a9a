// Text codes and the table-driven hash: fmValueCash, fmCalcCash, fmHashSum.
#include "baselib/cashsum.hpp"

#include <array>
#include <cstring>

namespace qor::baselib {
namespace {

// The hash's value table, indexed by a byte XOR its position.
constexpr std::array<std::uint32_t, 256> kHashTable = {
    0xDD367647, 0x9CAF993F, 0x3F3CC5FF, 0xFDE25082, 0x4C764B21, 0x89AFFCA7, 0x5431965C, 0xCE22EEEC,
    0xC61AB4DC, 0x59CC93BD, 0xED3107E3, 0x0B0A287A, 0x4712475A, 0xCE4A4C71, 0x352C8403, 0x94CB3CEE,
    0xC3AC509B, 0x09F827A2, 0xCE02E37E, 0x7B20BBBA, 0x76ADCEDC, 0x18C52663, 0x19F74103, 0x6F30E47B,
    0x132EA5A1, 0xFDD279E0, 0xA3D57D00, 0xCFF9CB40, 0x9617F384, 0x6411ACFA, 0xFF908678, 0x5C796B2C,
    0x4471B62D, 0xD38E3275, 0xDB57912D, 0x26BF953F, 0xFC41B2A5, 0xE64BCEBD, 0x190B7839, 0x7E8E6A56,
    0x9CA22311, 0xEF28AA60, 0xE6B9208E, 0xD257FB65, 0x45781C2C, 0x9A558AC3, 0x2743E74D, 0x839417A8,
    0x06B54D5D, 0x1A82BCB4, 0x06E97A66, 0x70ABDD03, 0xD163F30D, 0x222ED322, 0x777BFEDA, 0xAB7A2E83,
    0x8494E0CF, 0x2DCA2D4F, 0x78F94278, 0x33F04A09, 0x402B6452, 0x0CD8B709, 0xDB72A39E, 0x170E00A2,
    0x26354FAA, 0x80E57453, 0xCFE8D4E1, 0x19E45254, 0x04C291C3, 0xEB503738, 0x425AF3BC, 0x67836F2A,
    0xFAC22ADD, 0xFAFC2B8C, 0x59B8C2A0, 0x03E806F9, 0xCB4938B9, 0xCCC942AF, 0xCEE3AE2E, 0xFBE748FA,
    0xB223A075, 0x85C49B5D, 0xE4576AC9, 0x0FBD46E2, 0xB49F9CF5, 0xF3E1E86A, 0x7D7927FB, 0x711AFE12,
    0xBF61C346, 0x157C9956, 0x86B6B046, 0x2E402146, 0xB2A57D8A, 0x0D064BB1, 0x30CE390C, 0x3A3E1EB1,
    0xBE7F6F8F, 0xD8E30F87, 0x5BE2813C, 0x73A3A901, 0xA3AAF967, 0x59FF092C, 0x1705C798, 0xF610DD66,
    0xB17DA91E, 0x8E59534E, 0x2211EA5B, 0xA804BA03, 0xD890EFBB, 0xB8B48110, 0xFF390068, 0xC8C325B4,
    0xF7289C07, 0x787E104F, 0x3D0DF3D0, 0x3526796D, 0x10548055, 0x1D59A42B, 0xED1CC5A3, 0xDD45372A,
    0x31C50D57, 0x65757CB7, 0x3CFB85BE, 0xA329910D, 0x6AD8CE39, 0xA2DE44DE, 0x0DD32432, 0xD4A5B617,
    0x8F3107FC, 0x96485175, 0x7F94D4F3, 0x35097634, 0xDB3CA782, 0x2C0290B8, 0x2045300B, 0xE0F5D15A,
    0x0E8CBFFA, 0xAA1CC38A, 0x84008D6F, 0xE9A9E794, 0x5C602C25, 0xFA3658FA, 0x98D9D82B, 0x3F1497E7,
    0x84B6F031, 0xE381EFF9, 0xFC7AE252, 0xB239E05D, 0xE3723D1F, 0xCC3BDA82, 0xE21B1AD3, 0x9104F7C8,
    0x4BB2DFCD, 0x4D14A8BC, 0x6BA7F28C, 0x8F89886C, 0xAD44C97E, 0xB30FD975, 0x633CDAB1, 0xF6C2D514,
    0x067A49D2, 0xDC461AD9, 0xEBAF9F3F, 0x8DC6CAC3, 0x7A060F16, 0xBAB063AD, 0xF42E25E6, 0x60724CA6,
    0xC7245C2E, 0x4E48EA3C, 0x9F89A609, 0xA1C49890, 0x4BB7F116, 0xD722865C, 0xA8EE3995, 0x0EE070B1,
    0xD9BFFCC2, 0xE55B64F9, 0x25507A5A, 0xC7A3E2B5, 0x5F395F7E, 0xE7957652, 0x7381BA6A, 0xDE3D21F1,
    0xDF1708DD, 0xAD0C9D0C, 0x00CBC9E5, 0x1160E833, 0x6779582C, 0x29D5D393, 0x3F11D7D7, 0x826A6B9B,
    0xE73FF12F, 0x8BAD3D86, 0xEE41D3E5, 0x7F0C8917, 0x8089EF24, 0x90C5CB28, 0x2F7F8E6B, 0x6966418A,
    0x345453FB, 0x7A2F8A68, 0xF198593D, 0xC079A532, 0xC1971E81, 0x1AB74E26, 0x329EF347, 0x7423D3D0,
    0x942C510B, 0x7F6C6382, 0x14AE6ACC, 0x64B59DA7, 0x2356FA47, 0xB6749D9C, 0x499DE1BB, 0x92FFD191,
    0xE8F2FB75, 0x848DC913, 0x3E8727D3, 0x1DCFFE61, 0xB6E45245, 0x49055738, 0x827A6B55, 0xB4788887,
    0x7E680125, 0xD19CE7ED, 0x6B4B8E30, 0xA8CADEA2, 0x216035D8, 0x1C63BC3C, 0xE1299056, 0x1AD3DFF4,
    0x0AEFD13C, 0x0E7B921C, 0xCA0173C6, 0x9995782D, 0xCCCFD494, 0xD4B0AC88, 0x53D552B1, 0x630DAE8B,
    0xA8332DAD, 0x7139D9A2, 0x5D76F2C4, 0x7A4F8F1E, 0x8D1AEF97, 0xD1CF285D, 0xC8239153, 0xCE2608A9,
    0x7B562475, 0xE4B4BC83, 0xF3DB0C3A, 0x70A65E48, 0x6016B302, 0xDEBD5046, 0x707E786A, 0x6F10200C,
};

// Masks by position modulo 4.
constexpr std::array<std::uint32_t, 4> kHashMask = {0x11111111u, 0x33333333u, 0x77777777u,
                                                    0xFFFFFFFFu};

inline std::uint32_t HashTerm(const unsigned char* p, std::uint32_t i) {
  return kHashTable[(p[i] ^ i) & 0xFFu] & kHashMask[i & 3u];
}

}  // namespace

int fmValueCash(const char* text, int n) {
  if (text == nullptr || n <= 0 || text[0] == '\0') return n;
  std::uint32_t crc = (static_cast<std::uint32_t>(n) ^ 0xFFFFu) & 0xFFFFu;
  for (int i = 0; i < n && text[i] != '\0'; ++i) {
    crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x4003u) & 0xFFFFu : (crc << 1) & 0xFFFFu;
    }
  }
  return static_cast<int>(crc ^ 0xFFFFu);
}

std::uint32_t fmCalcCash(const char* text, int n) {
  if (text == nullptr) return 0;
  if (n == 0) {
    const std::size_t len = std::strlen(text);
    n = len > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(len);
  }
  if (n == 0) return 0;
  const auto first = static_cast<std::uint32_t>(static_cast<unsigned char>(text[0]));
  const auto code = static_cast<std::uint32_t>(fmValueCash(text, n)) & 0xFFFFu;
  return first | (code << 8) | ((static_cast<std::uint32_t>(n) & 0xFFu) << 24);
}

std::uint32_t fmHashSum(const void* data, int n) {
  if (n <= 0) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  const auto count = static_cast<std::uint32_t>(n);
  std::uint32_t a = 0, b = 0;
  std::uint32_t i = 0;
  // Four bytes a step: with t0..t3 the masked table values of positions i..i+3,
  //   a(i+1) = (a << 2) ^ (t0 << 1) ^ t1            (odd position: goes into b)
  //   a(i+3) = (a << 4) ^ (t0 << 3) ^ (t1 << 2) ^ (t2 << 1) ^ t3   (odd: into b)
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t u1 = (HashTerm(p, i) << 1) ^ HashTerm(p, i + 1);
    const std::uint32_t u3 = (u1 << 2) ^ (HashTerm(p, i + 2) << 1) ^ HashTerm(p, i + 3);
    const std::uint32_t a1 = (a << 2) ^ u1;
    a = (a << 4) ^ u3;
    b ^= a1 ^ a;
  }
  for (; i < count; ++i) {
    a = HashTerm(p, i) ^ (a << 1);
    if (i & 1u) b ^= a;
  }
  if (count & 3u) b ^= a;

  std::uint32_t x = b * 0x70000009u;
  x = (x & 0xFFFF0000u) | ((x + (x >> 16)) & 0xFFFFu);
  x *= 0x75F5E0FFu;
  x = (x & 0x0000FFFFu) | ((((x >> 16) ^ x) & 0xFFFFu) << 16);
  x *= 0x7BEBC205u;
  return x;
}

}  // namespace qor::baselib
