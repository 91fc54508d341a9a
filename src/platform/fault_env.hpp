// Test double: an Env wrapper that counts calls by kind, fails a chosen one and runs a hook
// before matching calls (for rollback and crash tests).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/env.hpp"

namespace qor::platform {

/// Kinds of calls, one bit each, so that a mask selects several.
enum Op : std::uint32_t {
  kOpOpen = 1u << 0,            ///< Open of an existing file without creating or truncating
  kOpCreate = 1u << 1,          ///< any Open that may create or truncate
  kOpRead = 1u << 2,            ///< File::Read
  kOpWrite = 1u << 3,           ///< File::Write
  kOpSeek = 1u << 4,            ///< File::Seek
  kOpGetSize = 1u << 5,         ///< File::GetSize
  kOpSetEnd = 1u << 6,          ///< File::SetEnd
  kOpFlush = 1u << 7,           ///< File::Flush, Env::FlushFolder
  kOpDelete = 1u << 8,          ///< DeleteFile
  kOpCopy = 1u << 9,            ///< CopyFile
  kOpMove = 1u << 10,           ///< MoveFile
  kOpCreateDir = 1u << 11,      ///< CreateDirectory
  kOpRemoveDir = 1u << 12,      ///< RemoveDirectory
  kOpGetAttributes = 1u << 13,  ///< GetAttributes
  kOpSetAttributes = 1u << 14,  ///< SetAttributes
  kOpFind = 1u << 15,           ///< FindFirst
  kOpMapRead = 1u << 16,        ///< MapFile, read-only
  kOpMapWrite = 1u << 17,       ///< MapFile, writable (sets the file's size)
  kOpMapAnonymous = 1u << 18,   ///< MapAnonymous
  kOpFindNext = 1u << 19,       ///< DirSearch::Next
  kOpGetTime = 1u << 20,        ///< File::GetCreationTime
  kOpDrives = 1u << 21,         ///< GetLogicalDrives, GetDriveType
  kOpFreeSpace = 1u << 22,      ///< GetFreeSpace
  kOpGetCurrentDir = 1u << 23,  ///< GetCurrentDirectory
  kOpSetCurrentDir = 1u << 24,  ///< SetCurrentDirectory
};

/// Every call kind that changes what is stored on a drive.
inline constexpr std::uint32_t kChangingOps = kOpCreate | kOpWrite | kOpSetEnd | kOpDelete |
                                              kOpCopy | kOpMove | kOpCreateDir | kOpRemoveDir |
                                              kOpSetAttributes | kOpMapWrite;

/// The number of call kinds: the last kind of Op is bit kOpKinds - 1.
inline constexpr int kOpKinds = 25;
static_assert(kOpSetCurrentDir == 1u << (kOpKinds - 1), "kOpKinds must follow the last Op");

/// Every call kind.
inline constexpr std::uint32_t kAllOps = (1u << kOpKinds) - 1;

/// Wraps an Env (and the files and searches it returns) to count calls, fail one chosen
/// call and run a hook before matching calls. ErrorText and SameFile are passed through
/// uncounted. Safe for concurrent use; counting is exact under concurrency. The wrapped Env
/// must outlive this object, and this object must outlive the files and searches it
/// returned.
class FaultEnv : public Env {
 public:
  /// What the hook receives: the kind of the call about to run and how many calls of the
  /// hook's mask have been seen since SetHook, this one included.
  using Hook = std::function<void(Op op, std::uint64_t count)>;

  explicit FaultEnv(Env& inner) : inner_(inner) {}

  /// Makes the n-th call (1-based, counted from now) of a kind in `ops` fail with last
  /// error `error`, without doing anything; every other call goes through. n = 0 disarms.
  void FailNth(std::uint32_t ops, std::uint64_t n, std::uint32_t error);

  /// Runs `hook` before every call of a kind in `ops` (and before any failure injected into
  /// that call); an empty hook or ops = 0 removes it. Restarts the hook's count.
  void SetHook(std::uint32_t ops, Hook hook);

  /// Number of calls of the kinds in `ops` seen since construction or ResetCounts (failed
  /// and injected-failure calls included).
  std::uint64_t Count(std::uint32_t ops) const;

  /// Sets every count to 0.
  void ResetCounts();

  /// Counts a call of kind `op`, runs the hook and tells whether to fail it (the last error
  /// then already set). Used by the wrapped files and searches.
  bool Enter(Op op);

  std::unique_ptr<File> Open(std::string_view path, Access access, Share share,
                             Disposition disposition, std::uint32_t flags = kOpenNormal) override;
  bool DeleteFile(std::string_view path) override;
  bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) override;
  bool MoveFile(std::string_view from, std::string_view to, bool replaceExisting) override;
  bool CreateDirectory(std::string_view path) override;
  bool RemoveDirectory(std::string_view path) override;
  /// Counted as kOpFlush.
  bool FlushFolder(std::string_view path) override;
  std::uint32_t GetAttributes(std::string_view path) override;
  bool SetAttributes(std::string_view path, std::uint32_t attributes) override;
  /// Passed through uncounted, like ErrorText: it only reads.
  bool SameFile(std::string_view a, std::string_view b) override;
  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, FindData* first) override;
  std::unique_ptr<MappedRegion> MapFile(File& file, bool writable, std::uint64_t size) override;
  std::unique_ptr<MappedRegion> MapAnonymous(std::size_t size) override;
  std::uint32_t GetLogicalDrives() override;
  DriveType GetDriveType(std::string_view root) override;
  bool GetFreeSpace(std::string_view root, std::uint64_t* freeBytes) override;
  bool GetCurrentDirectory(std::string* out) override;
  bool SetCurrentDirectory(std::string_view path) override;
  std::string ErrorText(std::uint32_t code) override;

 private:
  Env& inner_;
  std::array<std::atomic<std::uint64_t>, kOpKinds> counts_{};
  // The armed failure: the mask, the calls still to let through plus one, and the error.
  std::atomic<std::uint32_t> failOps_{0};
  std::atomic<std::uint64_t> failCountdown_{0};
  std::atomic<std::uint32_t> failError_{0};
  // The hook; hookOps_ is read without the lock to keep unhooked calls cheap.
  std::atomic<std::uint32_t> hookOps_{0};
  std::atomic<std::uint64_t> hookCount_{0};
  std::mutex hookMutex_;
  std::shared_ptr<const Hook> hook_;
};

}  // namespace qor::platform
