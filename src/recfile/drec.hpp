// The record buffer `WRec`, the layer's limits and the process-wide pool of buffers.
#pragma once

#include <cstdint>
#include <memory>

namespace qor::recfile {

/// Default data size of a record buffer and the largest record length the layer accepts.
inline constexpr std::uint16_t UseLenRec = 20000;
/// The value that stands for no address.
inline constexpr std::uint32_t EmptyAdr = 0xFFFFFFFFu;

/// A record buffer: the record header fields and an owned data area. The data area has one
/// byte more than its capacity, so a zero may always be put behind `capacity` data bytes.
/// Not copyable or movable: `data` points into the buffer the object owns.
class WRec {
 public:
  /// A buffer of UseLenRec data bytes; type 0, next EmptyAdr, len 0.
  WRec();
  /// A buffer of `size` data bytes.
  explicit WRec(std::uint32_t size);
  ~WRec();
  WRec(const WRec&) = delete;
  WRec& operator=(const WRec&) = delete;

  /// Number of data bytes the buffer holds at most.
  std::uint32_t Capacity() const { return capacity_; }

  std::uint8_t type = 0;          ///< the record's type byte (bit 7: deleted)
  std::uint32_t next = EmptyAdr;  ///< the record's next-record address
  std::uint16_t len = 0;          ///< number of data bytes held
  std::uint8_t* data;             ///< the data area (Capacity() bytes, plus a guard byte)

 private:
  std::uint32_t capacity_;
  std::unique_ptr<std::uint8_t[]> storage_;
};

/// Creates the empty pool (dropping nothing: an existing pool is kept).
void InitBuf();
/// Same as InitBuf(); the text is not used.
void InitBuf(const char* unused);
/// Hands out a pool buffer: the first free one, or a new one appended to the pool. Creates
/// the pool when there is none. The buffer belongs to the pool; return it with FreeBuf.
WRec* GetBuf();
/// Gives a buffer back: kept for reuse while the pool holds fewer than 16 entries,
/// destroyed otherwise. A buffer not handed out by the pool raises ZError number 4.
void FreeBuf(WRec* rec);
/// Destroys every buffer of the pool and the pool itself.
void DeInitBuf();
/// Number of entries in the pool (0 when there is none).
std::size_t PoolSize();

}  // namespace qor::recfile
