// Descriptions of the packer functions' failure reasons.
#include "archive/packerror.hpp"

namespace qor::archive {

std::string_view PackErrorText(PackError error) {
  switch (error) {
    case PackError::kNone:
      return "no error";
    case PackError::kOpenInput:
      return "the input file cannot be opened";
    case PackError::kEmptyInput:
      return "the input file is empty";
    case PackError::kInputTooLarge:
      return "the input file is too large (2 GiB at most)";
    case PackError::kMapInput:
      return "the input file cannot be mapped";
    case PackError::kShortHeader:
      return "the packed file is shorter than its 14-byte header";
    case PackError::kBadFilter:
      return "unknown filter flag in the packed header";
    case PackError::kBadProps:
      return "unsupported LZMA properties in the packed header";
    case PackError::kBadSize:
      return "the unpacked size in the packed header is impossible for this file";
    case PackError::kCreateOutput:
      return "the output file cannot be created";
    case PackError::kMapOutput:
      return "the output cannot be mapped";
    case PackError::kCapacity:
      return "the packed data exceeds the output capacity";
    case PackError::kCorrupt:
      return "the packed data is damaged or incomplete";
    case PackError::kCodec:
      return "the LZMA codec failed";
    case PackError::kCancelled:
      return "cancelled by the progress handler";
    case PackError::kTruncate:
      return "the output file cannot be cut to its size";
    case PackError::kSameFile:
      return "the input and the output are the same file";
  }
  return "unknown error";
}

}  // namespace qor::archive
