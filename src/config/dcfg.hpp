// TMCfg: the process-wide accessor of the configuration file "cfg.qor" (find, load, save
// under a lock, with a state word holding the last error), and the CFG folder DirCfg.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "config/cfg.hpp"

namespace qor::config {

/// The installation's CFG folder, ending with a backslash; empty at start.
extern std::string DirCfg;

/// Name of the configuration file inside DirCfg.
inline constexpr char kCfgFileName[] = "cfg.qor";

/// The configuration accessor. All state is class-wide: every object sees the same
/// record, name and state word. Safe for concurrent use except that the record itself is
/// not locked while a caller reads it through GmCfg.
class TMCfg {
 public:
  /// Bits of the state word FSign.
  enum : std::uint16_t {
    kErrMask = 0x00FF,     ///< number of the last error (0, 2 missing file, 4 write before load)
    kErrPending = 0x0200,  ///< an error is pending
    kLoaded = 0x0400,      ///< the record has been loaded
    kNameSet = 0x0800,     ///< the file name has been set
    kReplCurr = 0x1000,    ///< replacement flag for the current record
    kReplFull = 0x2000,    ///< replacement flag for the full record
  };
  /// Error numbers.
  static constexpr int kErrNoFile = 2;
  static constexpr int kErrNotLoaded = 4;

  /// Counts the object.
  TMCfg();
  /// Uncounts the object; the last one resets the state word (nothing loaded, no name,
  /// no error).
  ~TMCfg();
  TMCfg(const TMCfg&) = delete;
  TMCfg& operator=(const TMCfg&) = delete;

  /// Builds the name if needed; true when it is not empty and the file exists, else sets
  /// error 2 and returns false.
  bool InitClass();
  /// Without a name set: name = DirCfg + "cfg.qor", and the name counts as set.
  void CreateFullName();
  /// Sets the file name (null clears it); either way the record counts as not loaded and
  /// the error is reset.
  void SPathName(const char* name);
  /// The file name, or null when none is set. Valid until the name changes.
  const char* GPathName() const;
  /// Reads the record unless it is loaded; true when it is loaded.
  bool Load();
  /// Reads the first 2703 bytes of the file into the record (once); true when loaded.
  bool Read();
  /// Writes the loaded record as the whole file; true when all 2703 bytes were written.
  bool Write();
  /// The record (kCfgSize bytes), loading it first; null when it cannot be loaded.
  std::uint8_t* GmCfg();

  /// True while an error is pending.
  bool GIsErr() const { return (FSign.load() & kErrPending) != 0; }
  /// The number of the last error (0 none).
  int GNumErr() const { return FSign.load() & kErrMask; }
  /// Sets the error number (the pending bit follows whether it is non-zero).
  void SNumErr(int number);
  /// The replacement flag for the current record.
  bool GIsReplCurr() const { return (FSign.load() & kReplCurr) != 0; }
  /// Setting sets both replacement flags; clearing clears the one for the current record.
  void SIsReplCurr(bool on);
  /// The replacement flag for the full record.
  bool GIsReplFull() const { return (FSign.load() & kReplFull) != 0; }
  /// Setting sets the flag for the full record; clearing clears both.
  void SIsReplFull(bool on);

  /// The state word (for inspection).
  static std::uint16_t GSign() { return FSign.load(); }
  /// Number of live objects.
  static std::int32_t GCountCfg() { return FCountCfg.load(); }

 private:
  static void SetBits(std::uint16_t set, std::uint16_t clear);
  static bool ReadLocked(const std::string& name);
  static bool WriteLocked(const std::string& name);

  static std::atomic<std::int32_t> FCountCfg;
  static std::mutex FLock;
  static std::atomic<std::uint16_t> FSign;
  static std::array<std::uint8_t, kCfgSize> FCfg;
  static std::string FImfCfg;
};

}  // namespace qor::config
