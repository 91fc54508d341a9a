// The patch-file builder: items packed in parallel, appended in order, trailer last.
#include "archive/patchbuild.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/libmain.hpp"
#include "archive/packhdr.hpp"
#include "baselib/le_words.hpp"
#include "platform/env.hpp"

namespace qor::archive {
namespace {

using platform::Access;
using platform::Disposition;
using platform::Share;

/// One item on its way from the items folder into the patch file.
struct ItemSlot {
  std::string path;
  std::uint64_t size = 0;
  std::unique_ptr<platform::MappedRegion> mapping;
  std::uint8_t* buffer = nullptr;
  int packed = 0;
  PackError error = PackError::kNone;
  bool done = false;                       // guarded by Packing::mutex
  std::atomic<std::uint64_t> consumed{0};  // input bytes packed so far
};

/// The parallel packing of all items; workers are joined on destruction.
class Packing {
 public:
  Packing(std::vector<ItemSlot>& slots, const PatchBuildOptions& options)
      : slots_(slots), options_(options), order_(slots.size()) {
    for (const ItemSlot& slot : slots_) total_ += slot.size;
    // Largest first, so that the workers finish close together.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return slots_[a].size > slots_[b].size; });
  }
  ~Packing() {
    Abort();
    for (std::thread& t : workers_) t.join();
  }
  Packing(const Packing&) = delete;
  Packing& operator=(const Packing&) = delete;

  void Start(unsigned count) {
    count = std::clamp<unsigned>(count, 1, static_cast<unsigned>(slots_.size()));
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
  }

  /// Waits until item `index` is packed; returns its slot.
  ItemSlot& Wait(std::size_t index) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return slots_[index].done; });
    return slots_[index];
  }

  /// Makes the workers stop as soon as they can (running packs are cancelled).
  void Abort() { abort_.store(true); }

 private:
  /// Progress handler context of one item.
  struct Context {
    Packing* packing;
    std::size_t index;
    int OnProgress(void* progress, std::uint64_t first, std::uint64_t /*second*/) {
      return packing->Report(index, progress, first);
    }
  };

  int Report(std::size_t index, void* progress, std::uint64_t consumed) {
    if (progress) {
      slots_[index].consumed.store(consumed);
      if (options_.progress) {
        std::lock_guard lock(progressMutex_);
        std::uint64_t done = 0;
        for (const ItemSlot& slot : slots_) done += slot.consumed.load();
        options_.progress(done, total_);
      }
    }
    return abort_.load() ? 1 : 0;
  }

  void Work() {
    for (;;) {
      const std::size_t taken = next_.fetch_add(1);
      if (taken >= order_.size()) return;
      const std::size_t index = order_[taken];
      ItemSlot& slot = slots_[index];
      Context context{this, index};
      std::unique_ptr<platform::MappedRegion> mapping;
      std::uint8_t* buffer = nullptr;
      PackError error = PackError::kCancelled;
      int packed = 0;
      if (!abort_.load()) {
        packed = PackFile2Buf(mapping, buffer, slot.path,
                              ProgressHandler::Bind<&Context::OnProgress>(context), &error);
      }
      std::lock_guard lock(mutex_);
      slot.mapping = std::move(mapping);
      slot.buffer = buffer;
      slot.packed = packed;
      slot.error = error;
      slot.done = true;
      done_.notify_all();
    }
  }

  std::vector<ItemSlot>& slots_;
  const PatchBuildOptions& options_;
  std::vector<std::size_t> order_;  // item indices, largest first
  std::uint64_t total_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> abort_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::mutex progressMutex_;
  std::vector<std::thread> workers_;
};

/// Size of a file, or nothing when it cannot be opened.
std::optional<std::uint64_t> FileSize(std::string_view path) {
  auto file =
      platform::CurrentEnv().Open(path, Access::kRead, Share::kRead, Disposition::kOpenExisting);
  std::uint64_t size = 0;
  if (!file || !file->GetSize(&size)) return std::nullopt;
  return size;
}

bool WriteAll(platform::File& file, const std::uint8_t* data, std::uint64_t count) {
  while (count > 0) {
    const std::uint32_t chunk =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 1u << 30));
    std::uint32_t done = 0;
    if (!file.Write(data, chunk, &done) || done == 0) return false;
    data += done;
    count -= done;
  }
  return true;
}

/// The builder's steps; `Fail` records the reason.
class Build {
 public:
  explicit Build(const PatchBuildOptions& options) : options_(options) {}

  PatchBuildResult Run() {
    PatchBuildResult result;
    if (!Collect() || !ComputeStd1() || !Write()) {
      out_.reset();
      if (created_) platform::CurrentEnv().DeleteFile(options_.output);
      result.error = error_;
      return result;
    }
    result.ok = true;
    result.trailer = trailer_;
    return result;
  }

 private:
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  /// Finds the image and every item, with their sizes.
  bool Collect() {
    if (platform::CurrentEnv().SameFile(options_.output, options_.image)) {
      return Fail("the output must not be the program image itself");
    }
    const auto imageSize = FileSize(options_.image);
    if (!imageSize) return Fail("cannot open the program image " + options_.image);
    if (*imageSize > 0xFFFFFFFFu) return Fail("the program image is larger than 4 GiB");
    trailer_.PayloadOffset = static_cast<std::uint32_t>(*imageSize);
    slots_ = std::vector<ItemSlot>(kItemCount);
    for (std::size_t i = 0; i < kItemCount; ++i) {
      ItemSlot& slot = slots_[i];
      slot.path = JoinPath(options_.itemsDir, ItemNames[i]);
      const auto size = FileSize(slot.path);
      const std::string name(ItemNames[i]);
      if (!size) return Fail("missing item " + name + " (" + slot.path + ")");
      if (*size == 0) return Fail("item " + name + " is empty");
      if (*size > kMaxUnpackedSize) return Fail("item " + name + " is larger than 2 GiB");
      slot.size = *size;
      trailer_.UnpackedSize[i] = static_cast<std::uint32_t>(*size);
    }
    return true;
  }

  bool ComputeStd1() {
    if (options_.std1Size) {
      trailer_.Std1Size = *options_.std1Size;
      return true;
    }
    platform::Env& env = platform::CurrentEnv();
    const auto std1 = FileSize(options_.std1File);
    if (!std1) return Fail("cannot open the base file " + options_.std1File);
    auto korstd =
        env.Open(slots_[kKorstdItem].path, Access::kRead, Share::kRead, Disposition::kOpenExisting);
    auto view = korstd ? env.MapFile(*korstd, false, 0) : nullptr;
    if (!view) return Fail("cannot read the item " + slots_[kKorstdItem].path);
    const std::uint64_t size =
        UpdatedStd1Size(*std1, {view->Data(), view->Size()}, slots_[kAppstdItem].size);
    if (size > 0xFFFFFFFFu) return Fail("the updated base file would exceed 4 GiB");
    trailer_.Std1Size = static_cast<std::uint32_t>(size);
    return true;
  }

  bool Write() {
    platform::Env& env = platform::CurrentEnv();
    if (!env.CopyFile(options_.image, options_.output, false)) {
      return Fail("cannot create " + options_.output + " from the program image");
    }
    created_ = true;
    const std::uint32_t attributes = env.GetAttributes(options_.output);
    if (attributes != platform::kInvalidAttributes && (attributes & platform::kAttrReadOnly)) {
      env.SetAttributes(options_.output, attributes & ~platform::kAttrReadOnly);
    }
    out_ = env.Open(options_.output, Access::kReadWrite, Share::kNone, Disposition::kOpenExisting);
    std::uint64_t position = 0;
    if (!out_ || !out_->Seek(0, platform::SeekFrom::kEnd, &position)) {
      return Fail("cannot open " + options_.output + " for writing");
    }
    if (position != trailer_.PayloadOffset) return Fail("the program image changed while copied");

    {
      Packing packing(slots_, options_);
      packing.Start(options_.workers);
      for (std::size_t i = 0; i < kItemCount; ++i) {
        ItemSlot& slot = packing.Wait(i);
        if (slot.packed <= 0) {
          packing.Abort();
          return Fail("cannot pack item " + std::string(ItemNames[i]) + ": " +
                      std::string(PackErrorText(slot.error)));
        }
        const auto header = ReadPackedHeader({slot.buffer, static_cast<std::size_t>(slot.packed)});
        if (!header || header->unpackedSize64 != slot.size) {
          packing.Abort();
          return Fail("item " + std::string(ItemNames[i]) + " changed while it was packed");
        }
        position += static_cast<std::uint64_t>(slot.packed);
        if (position + kTrailerSize > 0xFFFFFFFFu) {
          packing.Abort();
          return Fail("the patch file would exceed 4 GiB");
        }
        if (!WriteAll(*out_, slot.buffer, static_cast<std::uint64_t>(slot.packed))) {
          packing.Abort();
          return Fail("cannot write " + options_.output);
        }
        trailer_.PackedSize[i] = static_cast<std::uint32_t>(slot.packed);
        ReleaseBuf(slot.mapping, slot.buffer);
      }
    }

    std::array<std::uint8_t, kTrailerSize> bytes{};
    WriteTrailer(trailer_, bytes);
    const std::size_t summedTail = kTrailerSize - kChecksumTailSize;
    if (!WriteAll(*out_, bytes.data(), summedTail)) return Fail("cannot write " + options_.output);
    {
      auto view = env.MapFile(*out_, false, 0);
      if (!view) return Fail("cannot read back " + options_.output);
      const PayloadSum sum = SumPayloadBytes({view->Data(), view->Size()});
      trailer_.checksumLow = sum.low;
      trailer_.checksumHigh = sum.high;
    }
    WriteTrailer(trailer_, bytes);
    if (!WriteAll(*out_, bytes.data() + summedTail, kChecksumTailSize) || !out_->Flush()) {
      return Fail("cannot write " + options_.output);
    }
    out_.reset();
    return true;
  }

  const PatchBuildOptions& options_;
  std::vector<ItemSlot> slots_;
  PayloadTrailer trailer_;
  std::unique_ptr<platform::File> out_;
  bool created_ = false;  // the output is this run's copy of the image: removed on failure
  std::string error_;
};

}  // namespace

std::uint64_t UpdatedStd1Size(std::uint64_t std1Size, std::span<const std::uint8_t> korstd,
                              std::uint64_t appstdSize) {
  std::uint64_t end = std1Size;
  std::size_t at = 0;
  while (korstd.size() - at >= 4) {
    const std::uint16_t word = static_cast<std::uint16_t>(korstd[at] | korstd[at + 1] << 8);
    const std::size_t length = static_cast<std::size_t>(korstd[at + 2] | korstd[at + 3] << 8);
    if ((word & 0x6000) == 0x6000) break;  // end-of-file record
    if (korstd.size() - at - 4 < length) break;
    if (length >= 4) {
      const std::uint64_t target = baselib::detail::LoadLe32(korstd.data() + at + 4);
      end = std::max(end, target + (length - 4));
    }
    at += 4 + length;
  }
  return end + appstdSize;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') {
    path += '\\';
  }
  path += name;
  return path;
}

PatchBuildResult BuildPatchFile(const PatchBuildOptions& options) {
  return Build(options).Run();
}

}  // namespace qor::archive
