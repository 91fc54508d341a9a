// PackFile, PackFile2Buf, ReleaseBuf, UnPackFile and GetUnpFileSize over platform maps.
#include "archive/libmain.hpp"

#include "archive/packer.hpp"
#include "archive/packhdr.hpp"
#include "archive/unpacker.hpp"

namespace qor::archive {
namespace {

using platform::Access;
using platform::Disposition;
using platform::Share;

/// An input file opened and mapped read-only as a whole.
struct MappedInput {
  std::unique_ptr<platform::File> file;
  std::unique_ptr<platform::MappedRegion> view;

  std::span<const std::uint8_t> Bytes() const { return {view->Data(), view->Size()}; }
};

/// Opens and maps `path`; kNone on success.
PackError MapInput(std::string_view path, MappedInput& in) {
  platform::Env& env = platform::CurrentEnv();
  in.file = env.Open(path, Access::kRead, Share::kRead, Disposition::kOpenExisting);
  if (!in.file) return PackError::kOpenInput;
  std::uint64_t size = 0;
  if (!in.file->GetSize(&size)) return PackError::kOpenInput;
  if (size == 0) return PackError::kEmptyInput;
  in.view = env.MapFile(*in.file, false, 0);
  if (!in.view || in.view->Size() != size) return PackError::kMapInput;
  return PackError::kNone;
}

/// Fails without touching any file.
int Refused(PackError* error, PackError why) {
  if (error) *error = why;
  return 0;
}

/// Fails and removes `dst`.
int Failed(std::string_view dst, PackError* error, PackError why) {
  platform::CurrentEnv().DeleteFile(dst);
  if (error) *error = why;
  return 0;
}

void* Marker(const ProgressHandler& handler) {
  return const_cast<ProgressHandler*>(&handler);
}

}  // namespace

int PackFile(std::string_view dst, std::string_view src, const ProgressHandler& handler,
             PackError* error) {
  if (error) *error = PackError::kNone;
  if (platform::CurrentEnv().SameFile(src, dst)) return Refused(error, PackError::kSameFile);
  MappedInput in;
  if (PackError why = MapInput(src, in); why != PackError::kNone) {
    return Failed(dst, error, why);
  }
  const std::uint64_t inSize = in.view->Size();
  if (inSize > kMaxUnpackedSize) return Failed(dst, error, PackError::kInputTooLarge);

  platform::Env& env = platform::CurrentEnv();
  auto out = env.Open(dst, Access::kReadWrite, Share::kNone, Disposition::kCreateAlways);
  if (!out) return Failed(dst, error, PackError::kCreateOutput);
  auto view = env.MapFile(*out, true, PackOutputCapacity(inSize));
  if (!view) {
    out.reset();
    return Failed(dst, error, PackError::kMapOutput);
  }
  if (handler && handler(nullptr, inSize, 0) != 0) {
    view.reset();
    out.reset();
    return Failed(dst, error, PackError::kCancelled);
  }
  PackError why = PackError::kNone;
  const std::size_t packed = PackToBuffer(in.Bytes(), {view->Data(), view->Size()}, handler, &why);
  if (packed != 0 && handler) handler(Marker(handler), inSize, packed);
  view.reset();
  if (packed == 0) {
    out.reset();
    return Failed(dst, error, why);
  }
  if (!out->Seek(static_cast<std::int64_t>(packed), platform::SeekFrom::kBegin, nullptr) ||
      !out->SetEnd()) {
    out.reset();
    return Failed(dst, error, PackError::kTruncate);
  }
  return static_cast<int>(packed);
}

int PackFile2Buf(std::unique_ptr<platform::MappedRegion>& mapping, std::uint8_t*& buffer,
                 std::string_view src, const ProgressHandler& handler, PackError* error) {
  mapping.reset();
  buffer = nullptr;
  if (error) *error = PackError::kNone;
  auto fail = [&](PackError why) {
    if (error) *error = why;
    return 0;
  };
  MappedInput in;
  if (PackError why = MapInput(src, in); why != PackError::kNone) return fail(why);
  const std::uint64_t inSize = in.view->Size();
  if (inSize > kMaxUnpackedSize) return fail(PackError::kInputTooLarge);
  auto region = platform::CurrentEnv().MapAnonymous(PackOutputCapacity(inSize));
  if (!region) return fail(PackError::kMapOutput);
  if (handler && handler(nullptr, inSize, 0) != 0) return fail(PackError::kCancelled);
  PackError why = PackError::kNone;
  const std::size_t packed =
      PackToBuffer(in.Bytes(), {region->Data(), region->Size()}, handler, &why);
  if (packed == 0) return fail(why);
  if (handler) handler(Marker(handler), inSize, packed);
  buffer = region->Data();
  mapping = std::move(region);
  return static_cast<int>(packed);
}

void ReleaseBuf(std::unique_ptr<platform::MappedRegion>& mapping, std::uint8_t*& buffer) {
  buffer = nullptr;
  mapping.reset();
}

int UnpackItemToFile(std::string_view dst, std::span<const std::uint8_t> packed,
                     const ProgressHandler& handler, PackError* error) {
  if (error) *error = PackError::kNone;
  PackError why = PackError::kNone;
  const std::uint64_t size = CheckUnpackable(packed, &why);
  if (size == 0) return Failed(dst, error, why);
  if (handler && handler(nullptr, size, 0) != 0) {
    return Failed(dst, error, PackError::kCancelled);
  }
  platform::Env& env = platform::CurrentEnv();
  auto out = env.Open(dst, Access::kReadWrite, Share::kNone, Disposition::kCreateAlways);
  if (!out) return Failed(dst, error, PackError::kCreateOutput);
  auto view = env.MapFile(*out, true, size);
  if (!view || view->Size() != size) {
    view.reset();
    out.reset();
    return Failed(dst, error, PackError::kMapOutput);
  }
  const std::size_t produced = UnpackToBuffer(packed, {view->Data(), view->Size()}, handler, &why);
  if (produced != 0 && handler) handler(Marker(handler), produced, 0);
  view.reset();
  out.reset();
  if (produced == 0) return Failed(dst, error, why);
  return static_cast<int>(produced);
}

int UnPackFile(std::string_view dst, std::string_view src, const ProgressHandler& handler,
               PackError* error) {
  if (platform::CurrentEnv().SameFile(src, dst)) return Refused(error, PackError::kSameFile);
  MappedInput in;
  if (PackError why = MapInput(src, in); why != PackError::kNone) {
    return Failed(dst, error, why == PackError::kEmptyInput ? PackError::kShortHeader : why);
  }
  return UnpackItemToFile(dst, in.Bytes(), handler, error);
}

int GetUnpFileSize(std::string_view src) {
  MappedInput in;
  if (MapInput(src, in) != PackError::kNone) return 0;
  auto header = ReadPackedHeader(in.Bytes());
  if (!header) return 0;
  // Only the size is judged here: the filter flag and properties are UnPackFile's concern.
  header->filterFlag = kFilterPlain;
  header->props = kPropsByte;
  const HeaderFault fault = CheckPackedHeader(*header, in.view->Size() - kPackedHeaderSize);
  if (fault == HeaderFault::kTooLarge || fault == HeaderFault::kImplausible) return 0;
  return static_cast<int>(header->unpackedSize64);
}

}  // namespace qor::archive
