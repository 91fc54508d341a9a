// TPE_Class: reads the headers, sections and export table of a 32-bit PE image held in a
// file or in memory, sorts and stamps the exports, and builds the three text reports.
//
// Every read is checked against the image's size: a truncated or inconsistent image gives
// empty or partial lists, never a read outside the file or the caller's memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::platform {
class File;
class MappedRegion;
}  // namespace qor::platform

namespace qor::baselib {
class TSFile;
}  // namespace qor::baselib

namespace qor::peinfo {

/// Signature kinds found by `GetSignature`.
inline constexpr std::uint8_t kSigDos = 0;    ///< "MZ" only
inline constexpr std::uint8_t kSigPe = 1;     ///< "PE\0\0"
inline constexpr std::uint8_t kSigNe = 2;     ///< "NE\0\0"
inline constexpr std::uint8_t kSigLe = 3;     ///< "LE\0\0"
inline constexpr std::uint8_t kSigOther = 5;  ///< anything else

/// Section characteristics that make `FindEXECSect` choose a section.
inline constexpr std::uint32_t kSectExecute = 0x20000000;
inline constexpr std::uint32_t kSectRead = 0x40000000;

/// One data-directory entry.
struct S_Dir {
  std::uint32_t VirtualAddress = 0;  ///< from the entry
  std::uint32_t Size = 0;            ///< from the entry
  std::uint32_t entryOffset = 0;     ///< offset of the entry from the image base
  std::uint32_t entryOffsetMem = 0;  ///< the same value
  std::int32_t IndxSect = -1;        ///< section recorded as holding it, -1 if none
};

/// One section header.
struct S_Sect {
  std::string name;          ///< at most 8 characters, up to a zero byte
  std::int32_t nameLen = 0;  ///< length of `name`
  std::uint32_t VirtualSize = 0;
  std::uint32_t VirtualAddress = 0;
  std::uint32_t SizeOfRawData = 0;
  std::uint32_t PointerToRawData = 0;
  std::uint32_t PointerToRelocations = 0;
  std::uint32_t PointerToLinenumbers = 0;
  std::uint16_t NumberOfRelocations = 0;
  std::uint16_t NumberOfLinenumbers = 0;
  std::uint32_t Characteristics = 0;
  std::uint32_t headerOffset = 0;     ///< offset of the section header from the image base
  std::uint32_t headerOffsetMem = 0;  ///< the same value
  std::uint32_t dirDataOffset = 0;    ///< when IndxDir >= 0: directory VA + file delta
  std::uint32_t dirRva = 0;           ///< when IndxDir >= 0: directory VA
  std::int32_t IndxDir = -1;          ///< first data directory inside this section, or -1
  std::int32_t fileDelta = 0;         ///< PointerToRawData - VirtualAddress
  std::int32_t memDelta = 0;          ///< always 0
};

/// One exported name.
struct S_Exp {
  std::string name;                   ///< the exported name, at most 255 characters
  std::int32_t nameLen = 0;           ///< length of `name`
  std::uint16_t ordinal = 0;          ///< Base + the name's entry in the ordinal table
  std::uint32_t funcRva = 0;          ///< from the export address table (ERVA)
  std::uint32_t nameRva = 0;          ///< from the name table
  std::uint32_t addrEntryRva = 0;     ///< RVA of the function's address-table entry
  std::uint32_t ordEntryRva = 0;      ///< RVA of the name's ordinal-table entry
  std::uint32_t funcOffset = 0;       ///< funcRva + the executable section's delta (FRVA)
  std::uint32_t nameOffset = 0;       ///< image offset of the name
  std::uint32_t addrEntryOffset = 0;  ///< image offset of the address-table entry
  std::uint32_t ordEntryOffset = 0;   ///< image offset of the ordinal-table entry
  std::int32_t length = 0;            ///< bytes up to the next function, 0 when not derived
  std::uint32_t checksum = 0;         ///< stamp of the function's bytes, 0 when length is 0
};

/// The export directory as kept by `ExpList`, with where its parts lie in the image.
struct S_ExpDir {
  std::uint32_t Characteristics = 0;
  std::uint32_t TimeDateStamp = 0;
  std::uint16_t MajorVersion = 0;
  std::uint16_t MinorVersion = 0;
  std::string name;          ///< the DLL name, at most 255 characters
  std::int32_t nameLen = 0;  ///< length of `name`
  std::uint32_t Name = 0;    ///< RVA of the DLL name
  std::uint32_t Base = 0;
  std::uint32_t NumberOfFunctions = 0;
  std::uint32_t NumberOfNames = 0;
  std::uint32_t AddressOfFunctions = 0;
  std::uint32_t AddressOfNames = 0;
  std::uint32_t AddressOfNameOrdinals = 0;
  std::uint32_t nameOffset = 0;       ///< image offset of the DLL name
  std::uint32_t functionsOffset = 0;  ///< image offset of the export address table
  std::uint32_t namesOffset = 0;      ///< image offset of the name table
  std::uint32_t ordinalsOffset = 0;   ///< image offset of the name-ordinal table
  std::uint32_t dirOffset = 0;        ///< image offset of the export directory
  std::uint32_t dirRva = 0;           ///< RVA of the export directory
  std::uint32_t sectRawSize = 0;      ///< SizeOfRawData of the section holding it
  std::uint32_t sectVirtualSize = 0;  ///< VirtualSize of that section
  std::int32_t sectIndex = -1;        ///< index of that section
  std::int32_t delta = 0;             ///< that section's delta in the current mode
};

/// Inspector of one PE image. Not copyable; owns its mapping while a file is open.
class TPE_Class {
 public:
  /// Callback of the iterators: (index, item, user data).
  template <class T>
  using Iterator = std::function<void(int index, T& item, void* userData)>;

  /// An empty inspector (memory mode, no image).
  TPE_Class();
  /// Releases the lists and any mapping still held.
  ~TPE_Class();
  TPE_Class(const TPE_Class&) = delete;
  TPE_Class& operator=(const TPE_Class&) = delete;

  /// Empties everything and sets the mode: true for file offsets, false for RVAs. A file
  /// still mapped is released.
  void Init(bool fileMode);

  /// Maps the file `name` (its first `length` characters; 0 = all) read-only and builds the
  /// lists. False only for an empty name. A file that cannot be opened or mapped leaves no
  /// image and empty lists, and still returns true (see `GBase`).
  bool Open(std::string_view name, int length = 0);
  /// `Open` with the whole name.
  bool WFNamePE(std::string_view name);
  /// Inspects an image already in memory (sections at their RVAs), `size` bytes long, which
  /// the caller keeps alive while this object uses it. A null image leaves the lists empty.
  void SFUPE(const void* image, std::size_t size);
  /// Releases the mapping and the file in file mode; nothing in memory mode.
  void Close();

  /// Runs the header steps and `ExpList` in order; does not sort the exports.
  void CreateLs();

  /// Finds the signature kind and copies the DOS header. Returns the DOS header, or null
  /// when there is no image or it is shorter than the 64-byte DOS header.
  const std::uint8_t* GetSignature();
  /// Copies the 20-byte file header (at e_lfanew + 4); null when absent or cut off.
  const std::uint8_t* FILE_Header();
  /// Copies the 224-byte PE32 optional header (at e_lfanew + 24); null when absent or cut.
  const std::uint8_t* OPTION_Header();
  /// Builds the directory list from the entries at e_lfanew + 120 that lie in the image;
  /// returns the first entry or null.
  const std::uint8_t* DATA_DIR_Header();
  /// Walks the section headers at e_lfanew + 248 while their relocation and line-number
  /// fields are 0, their Characteristics non-zero and they lie in the image (the file
  /// header's NumberOfSections is not consulted, and is replaced by the count walked);
  /// links each section to the first directory inside it. Returns the first header or null.
  const std::uint8_t* SECT_Tabl();

  /// The bytes at `source` up to the first zero byte, at most `maximum` and never more
  /// than 255, and never past the end of the image (empty when `source` is outside it).
  std::string PE_Name(const std::uint8_t* source, int maximum) const;

  /// The i-th item, or null when i is outside the list.
  S_Dir* GSHDir(int i);
  S_Exp* GSExp(int i);
  S_Sect* GSSect(int i);

  /// The first section recording directory `dirIndex`; its position goes to `*outIndex`
  /// (-1 when none) when given. Null without an image or such a section.
  S_Sect* FindSect(int dirIndex, int* outIndex = nullptr);
  /// The first section that is both executable and readable, or null.
  S_Sect* FindEXECSect();

  /// Builds the export list in name-table order from the section holding directory 0.
  /// The walk ends at the first name whose name-table, ordinal-table or address-table entry
  /// lies outside the image, or once the names' table entries and terminated strings would
  /// together need more bytes than the image holds (entries sharing their bytes, as no
  /// sound table does).
  void ExpList();
  /// Sorts the exports by function RVA (stable, unsigned) and, when there is an executable
  /// section, derives the function offsets, lengths and checksums.
  void SortExpList();

  /// Call `callback` for every item in list order; nothing for a null callback.
  void IteratorExpList(const Iterator<S_Exp>& callback, void* userData);
  void IteratorDataDir(const Iterator<S_Dir>& callback, void* userData);
  void IteratorSect(const Iterator<S_Sect>& callback, void* userData);

  /// The first export, in the current order, whose name without one leading '@' begins
  /// with the first `length` bytes of `name` (0 = all of it); null when none.
  S_Exp* FindNameInExpList(std::string_view name, int length = 0);

  /// Write the reports to an open `file`, one line per WriteCR (the file's own error
  /// handling applies: it shows or throws as its owner chose).
  void DataDirToFile(baselib::TSFile& file) const;
  void SectionsToFile(baselib::TSFile& file) const;
  void ExportTblToFile(baselib::TSFile& file) const;

  /// The lines of the three reports (1251 text, without line ends).
  std::vector<std::string> DataDirLines() const;
  std::vector<std::string> SectionsLines() const;
  std::vector<std::string> ExportTblLines() const;

  /// State accessors.
  bool GFileMode() const { return fileMode_; }
  const std::string& GFileName() const { return fileName_; }
  const std::uint8_t* GBase() const { return base_; }
  std::size_t GImageSize() const { return size_; }
  std::uint8_t GSignKind() const { return signKind_; }
  std::span<const std::uint8_t, 64> GDosHeader() const { return dosHeader_; }
  /// The file header copy; its NumberOfSections holds the count of headers walked.
  std::span<const std::uint8_t, 20> GFileHeader() const { return fileHeader_; }
  std::span<const std::uint8_t, 224> GOptHeader() const { return optHeader_; }
  const S_ExpDir& GExpDir() const { return expDir_; }
  int CountDirs() const { return static_cast<int>(dirs_.size()); }
  int CountSects() const { return static_cast<int>(sects_.size()); }
  int CountExps() const { return static_cast<int>(exps_.size()); }

 private:
  // True when [offset, offset + count) lies inside the image.
  bool InImage(std::int64_t offset, std::uint64_t count) const;
  // Little-endian reads at an image offset; false when outside the image.
  bool Read16(std::int64_t offset, std::uint16_t* out) const;
  bool Read32(std::int64_t offset, std::uint32_t* out) const;
  // PE_Name at an image offset.
  std::string NameAt(std::int64_t offset, int maximum) const;
  // e_lfanew from the DOS header copy, once a whole DOS header was seen.
  std::int64_t NewHeaderOffset() const;

  bool fileMode_ = false;
  std::string fileName_;
  const std::uint8_t* base_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<platform::File> file_;
  std::unique_ptr<platform::MappedRegion> mapping_;
  std::uint8_t signKind_ = kSigOther;
  bool dosComplete_ = false;
  const std::uint8_t* dosPtr_ = nullptr;
  const std::uint8_t* filePtr_ = nullptr;
  const std::uint8_t* optPtr_ = nullptr;
  const std::uint8_t* dirPtr_ = nullptr;
  const std::uint8_t* sectPtr_ = nullptr;
  std::array<std::uint8_t, 64> dosHeader_{};
  std::array<std::uint8_t, 20> fileHeader_{};
  std::array<std::uint8_t, 224> optHeader_{};
  S_ExpDir expDir_;
  std::vector<S_Sect> sects_;
  std::vector<S_Exp> exps_;
  std::vector<S_Dir> dirs_;
};

}  // namespace qor::peinfo
