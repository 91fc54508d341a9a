// Block checksums over memory: the folded sum SumKs and the 64-bit pair sums and adders.
//
// Every function folds a block of bytes into a checksum pair owned by the caller (a low and
// a high unsigned 32-bit word), so a long file is summed by calling once per buffer read.
// Lengths are signed byte counts; a length of 0 or below reads nothing and leaves the pair
// unchanged. The functions keep no state and are reentrant.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::baselib {

/// The folded sum: adds the block's groups (4-byte little-endian groups; a 3-byte tail as a
/// 16-bit group and a byte; a 2-byte tail as two bytes) into `low` modulo 2^32, and after
/// each group moves whole multiples of 0x40000000 above 0x40000000 from `low` into `high`
/// (the low word stays at most 0x40000000; a carry out of bit 31 is lost). The pair is
/// neither cleared nor finished: consecutive blocks whose lengths are multiples of 4 give
/// the same result as one call over the whole data.
void SumKs(int length, const void* data, std::uint32_t& low, std::uint32_t& high);

/// The block's 64-bit sum (4-byte little-endian groups; a 2- or 3-byte tail gives a 16-bit
/// group, a last odd byte a byte group) added into the pair read as high * 2^32 + low.
/// `low` and `high` must not be null.
void CalcKSC(const void* data, int length, std::uint32_t* low, std::uint32_t* high);

/// Same result as CalcKSC.
void NASumKs(int length, const void* data, std::uint32_t* low, std::uint32_t* high);
/// Same result as CalcKSC.
void NASumKs(int length, const void* data, std::uint32_t& low, std::uint32_t& high);

/// As CalcKSC, except that the carry of the final addition of the block's low 32 bits into
/// the incoming `low` is dropped (the carries counted inside the block still reach `high`).
/// `low` and `high` must not be null.
void ASumKs(int length, const void* data, std::uint32_t* low, std::uint32_t* high);
/// As the pointer form.
void ASumKs(int length, const void* data, std::uint32_t& low, std::uint32_t& high);
/// NASumKs over the text's bytes (no terminator), accumulating into the pair.
void ASumKs(std::string_view text, std::uint32_t& low, std::uint32_t& high);

/// Exactly ASumKs: accumulates into the pair.
void SumKsC(int length, const void* data, std::uint32_t* low, std::uint32_t* high);
/// ASumKs started from a zero pair; the incoming values of `low` and `high` are not read.
void SumKsC(int length, const void* data, std::uint32_t& low, std::uint32_t& high);
/// ASumKs over the text's bytes started from a zero pair.
void SumKsC(std::string_view text, std::uint32_t& low, std::uint32_t& high);

/// Adds the block's groups (standard grouping; 4-byte groups as signed 32-bit numbers,
/// 2- and 1-byte groups unsigned) to `*sum` in extended precision and stores the result
/// back. Nothing happens when `data` or `sum` is null or `length` is not positive.
void ASumKsD(int length, const void* data, double* sum);
/// The same sum started from 0.0.
double ASumKsD(int length, const void* data);

/// Adds pair a into pair b: b-low += a-low modulo 2^32; when both high words are given,
/// b-high += a-high plus the carry of the low addition (otherwise the carry is lost).
/// Nothing happens when `aLow` or `bLow` is null.
void PlusKs(const std::uint32_t* aLow, const std::uint32_t* aHigh, std::uint32_t* bLow,
            std::uint32_t* bHigh);
/// As PlusKs with every word present.
void PlusKsC(const std::uint32_t& aLow, const std::uint32_t& aHigh, std::uint32_t& bLow,
             std::uint32_t& bHigh);

}  // namespace qor::baselib
