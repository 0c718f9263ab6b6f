#include "host/check.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "container/ani_loading.h"
#include "container/container_format.h"
#include "container/group_file.h"
#include "container/icon_directory.h"
#include "container/image_check.h"
#include "container/resource_groups.h"
#include "container/resource_names.h"
#include "host/image_pick.h"
#include "host/system/console.h"
#include "io/byte_source.h"
#include "io/copy_range.h"
#include "platform/unique_file.h"

namespace zeb::host {

namespace {

constexpr int kCommonSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
constexpr int kUsualScreenDepth = 32;

const char* FaultText(ImageFault fault) {
  switch (fault) {
    case ImageFault::None:
      return "ok";
    case ImageFault::CutOff:
      return "its bytes run past the end of the file";
    case ImageFault::DibHeaderSize:
      return "the DIB header size is not 12, 40, 52, 56, 108 or 124";
    case ImageFault::DibWidth:
      return "the DIB width is 0 or negative";
    case ImageFault::DibHeight:
      return "the DIB height is 0";
    case ImageFault::DibPlanes:
      return "the DIB has more than one plane";
    case ImageFault::DibBitCount:
      return "the DIB bit count is not 1, 4, 8, 16, 24 or 32";
    case ImageFault::DibCompression:
      return "the DIB compression is not BI_RGB, BI_BITFIELDS or PNG";
    case ImageFault::DibColourBytes:
      return "the DIB header, palette and colour rows need more bytes than the image holds";
    case ImageFault::PngSignature:
      return "the PNG signature is wrong";
    case ImageFault::PngHeaderFirst:
      return "the PNG stream does not begin with a 13-byte IHDR chunk";
    case ImageFault::PngHeaderFields:
      return "the PNG IHDR fields are not legal";
    case ImageFault::PngChunkCrc:
      return "a PNG chunk's CRC is wrong";
    case ImageFault::PngNoPalette:
      return "the palette PNG has no PLTE chunk of 1 to 256 colours before its image data";
    case ImageFault::PngNoData:
      return "the PNG stream has no IDAT chunk";
    case ImageFault::PngNoEnd:
      return "the PNG stream ends before its IEND chunk";
    case ImageFault::PngInflate:
      return "the PNG image data does not inflate";
    case ImageFault::PngDataSize:
      return "the PNG image data inflates to another size than IHDR implies";
    case ImageFault::PngFilterType:
      return "a PNG row's filter type is not 0, 1, 2, 3 or 4";
  }
  return "damaged";
}

struct Checked {
  IconDirEntry Dir;
  ImageFault Fault = ImageFault::None;
  ImageFacts Facts;
};

Checked CheckEntry(const ByteSource& source, const IconDirEntry& dir) {
  Checked checked;
  checked.Dir = dir;
  checked.Fault = CheckImageAt(source, dir.ImageOffset, dir.BytesInRes, &checked.Facts);
  return checked;
}

uint32_t DirSide(uint8_t side) { return side == 0 ? 256 : side; }

std::vector<std::string> Warnings(const std::vector<Checked>& images, size_t i, ContainerType type) {
  const Checked& c = images[i];
  std::vector<std::string> warnings;
  uint32_t dirWidth = DirSide(uint8_t(c.Dir.Opaque0)), dirHeight = DirSide(uint8_t(c.Dir.Opaque0 >> 8));
  if (dirWidth != c.Facts.Width || dirHeight != c.Facts.Height)
    warnings.push_back("the directory says " + std::to_string(dirWidth) + "x" + std::to_string(dirHeight) +
                       ", the image is " + std::to_string(c.Facts.Width) + "x" + std::to_string(c.Facts.Height));
  // A cursor's directory holds its hotspot where an icon's holds the bit count.
  uint32_t dirBits = c.Dir.Opaque1 >> 16, depth = EntryDepth(c.Facts);
  if (type == ContainerType::Icon && dirBits != 0 && dirBits != depth)
    warnings.push_back("the directory says " + std::to_string(dirBits) + " bits, the image has " +
                       std::to_string(depth));
  if (!c.Facts.Png && !c.Facts.HasMask) warnings.push_back("there is no AND mask");
  if (c.Facts.Png && (c.Facts.PngColorType != 6 || c.Facts.PngBitDepth != 8))
    warnings.push_back("the PNG image is not 8-bit RGBA");
  for (size_t j = 0; j < i; ++j) {
    const Checked& earlier = images[j];
    if (earlier.Fault == ImageFault::None && earlier.Facts.Width == c.Facts.Width &&
        earlier.Facts.Height == c.Facts.Height && EntryDepth(earlier.Facts) == depth) {
      warnings.push_back("it has the size and depth of image " + std::to_string(j + 1));
      break;
    }
  }
  return warnings;
}

// Images that do not follow the directory back to back in its order: readers take them,
// but some writers and older readers expect that layout.
std::vector<std::string> LayoutWarnings(const std::vector<Checked>& images) {
  std::vector<std::string> warnings;
  if (images.empty()) return warnings;
  uint64_t directoryEnd = IconDirHeader::kBytes + IconDirEntry::kBytes * images.size();
  if (images[0].Dir.ImageOffset != directoryEnd) warnings.push_back("the first image does not follow the directory");
  bool ordered = true, packed = true;
  for (size_t i = 1; i < images.size(); ++i) {
    uint64_t previousEnd = uint64_t(images[i - 1].Dir.ImageOffset) + images[i - 1].Dir.BytesInRes;
    ordered = ordered && images[i].Dir.ImageOffset >= previousEnd;
    packed = packed && images[i].Dir.ImageOffset == previousEnd;
  }
  if (!ordered) warnings.push_back("the images' data are not in directory order");
  if (ordered && !packed) warnings.push_back("there are gaps between the images");
  return warnings;
}

// The report of an icon or cursor file (`label` names it: a path, or an animated
// cursor's frame); true when nothing in it is damaged.
bool CheckIconFile(const ByteSource& source, const std::string& label) {
  IconDirectory directory;
  DirectoryRead read = directory.ReadFrom(source);
  if (read == DirectoryRead::NotIconFile) {
    std::printf("%s: not an icon or cursor container\n", label.c_str());
    return false;
  }
  ContainerType type = directory.Type();
  uint32_t count = directory.Count();
  if (read == DirectoryRead::CutShort) {
    std::printf("%s: the directory of %u images runs past the end of the file\n", label.c_str(), count);
    return false;
  }
  std::printf("%s: %s, %u image%s\n", label.c_str(), type == ContainerType::Icon ? "icon" : "cursor", count,
              count == 1 ? "" : "s");
  std::vector<Checked> images;
  for (uint32_t i = 0; i < count; ++i) images.push_back(CheckEntry(source, directory.Entry(i)));

  bool sound = true;
  for (size_t i = 0; i < images.size(); ++i) {
    const Checked& c = images[i];
    std::printf("image %zu: ", i + 1);
    if (c.Facts.Width != 0)
      std::printf("%ux%u %u bits %s: ", c.Facts.Width, c.Facts.Height, c.Facts.BitsPerPixel,
                  c.Facts.Png ? "PNG" : "DIB");
    if (c.Fault != ImageFault::None) {
      sound = false;
      std::printf("damaged: %s\n", FaultText(c.Fault));
      continue;
    }
    std::vector<std::string> warnings = Warnings(images, i, type);
    if (warnings.empty()) std::printf("ok");
    for (size_t w = 0; w < warnings.size(); ++w) std::printf("%swarning: %s", w == 0 ? "" : "; ", warnings[w].c_str());
    std::printf("\n");
  }
  for (const std::string& warning : LayoutWarnings(images)) std::printf("layout: warning: %s\n", warning.c_str());
  if (type == ContainerType::Icon && count != 0) {
    std::vector<PickCandidate> candidates;
    for (const Checked& c : images)
      candidates.push_back({uint8_t(c.Dir.Opaque0), uint8_t(c.Dir.Opaque0 >> 8), c.Facts.BitsPerPixel});
    for (int size : kCommonSizes)
      std::printf("shown at %d: image %d\n", size, PickImage(candidates, size, size, kUsualScreenDepth) + 1);
  }
  return sound;
}

std::string LoadFaultText(AniLoadFault fault, const AniLayout& layout) {
  auto count = [](uint64_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); };
  switch (fault) {
    case AniLoadFault::None:
      return "ok";
    case AniLoadFault::RiffSize:
      return "the RIFF size ends the file before a chunk the system needs";
    case AniLoadFault::PadMissing:
      return "a chunk of odd size lacks its pad byte, so the system misses the chunks after it";
    case AniLoadFault::NoIconFlag:
      return "the header does not flag the frames as icon or cursor files";
    case AniLoadFault::NoFrameList:
      return "there is no frame list";
    case AniLoadFault::FrameListStart:
      return "the frame list starts with a chunk that is no frame";
    case AniLoadFault::FrameCount:
      return "the header says " + count(layout.Header.Frames, "frame") + ", the file has " +
             std::to_string(layout.Frames.size());
    case AniLoadFault::StepCount:
      return "the header says " + count(layout.Header.Steps, "step") + ", the file has " +
             std::to_string(layout.HasSequence ? layout.Sequence.size() : layout.Frames.size());
    case AniLoadFault::NoSteps:
      return "the animation has no steps";
  }
  return "damaged";
}

const char* LoadWarningText(AniLoadWarning warning) {
  switch (warning) {
    case AniLoadWarning::PaddedOddFrame:
      return "a frame of odd size is padded, which the system's frame walk does not skip: it shows one still step";
    case AniLoadWarning::ChunkAmongFrames:
      return "a chunk between the frames is no frame: the system keeps the first frame only";
    case AniLoadWarning::StepPastFrames:
      return "a step shows a frame past the last: the system shows the last frame";
    case AniLoadWarning::SequenceNotFlagged:
      return "the header does not flag the seq chunk: the system shows the frames in order";
  }
  return "";
}

// An animated cursor: its steps, whether the system loads it as listed, then each frame
// as the icon or cursor file it is.
bool CheckAnimatedCursor(const ByteSource& source, const std::string& path) {
  AniLayout layout;
  if (ReadAniLayout(source, layout) != AniReadOutcome::Read) {
    std::printf(
        "%s: an animated cursor that cannot be read (no anih chunk, raw bitmap frames, too many, or a chunk before "
        "the frames that runs past the end)\n",
        path.c_str());
    return false;
  }
  size_t steps = layout.HasSequence ? layout.Sequence.size() : layout.Frames.size();
  std::printf("%s: animated cursor, %zu frame%s, %zu step%s\n", path.c_str(), layout.Frames.size(),
              layout.Frames.size() == 1 ? "" : "s", steps, steps == 1 ? "" : "s");
  for (size_t i = 0; i < steps; ++i) {
    uint32_t frame = layout.HasSequence ? layout.Sequence[i] : uint32_t(i);
    uint32_t rate = layout.HasRates && i < layout.Rates.size() ? layout.Rates[i] : layout.Header.DisplayRate;
    std::printf("step %zu: frame %u for %u/60 s\n", i + 1, frame + 1, rate);
  }
  AniLoading loading = JudgeAniLoading(layout);
  bool sound = loading.Fault == AniLoadFault::None;
  if (!sound) std::printf("animation: damaged: %s\n", LoadFaultText(loading.Fault, layout).c_str());
  for (AniLoadWarning warning : loading.Warnings) std::printf("animation: warning: %s\n", LoadWarningText(warning));
  for (size_t i = 0; i < layout.Frames.size(); ++i) {
    const FileSpan& data = layout.Frames[i].Data;
    sound = CheckIconFile(source.Slice(data.Offset, data.Size), "frame " + std::to_string(i + 1)) && sound;
  }
  return sound;
}

// The file a group is rebuilt into, as extraction writes it; none when it cannot be made,
// with what stops it in `fault`.
std::optional<std::vector<uint8_t>> RebuiltGroup(const ByteSource& source, const ResourceGroup& group,
                                                 const char*& fault) {
  std::vector<ImageEntry> images;
  if (!DescribeGroupImages(source, group, images)) {
    fault = "an image begins as neither a DIB nor a PNG image";
    return std::nullopt;
  }
  std::optional<GroupFilePlan> plan = PlanGroupFile(group.Kind, images);
  if (!plan) {
    fault = "the rebuilt file would pass 2 GiB";
    return std::nullopt;
  }
  std::vector<uint8_t> file = plan->Directory;
  file.resize(plan->Size);
  size_t at = plan->Directory.size();
  for (const FileSpan& image : plan->Images) {
    if (!source.Read(image.Offset, file.data() + at, image.Size)) {
      fault = "an image cannot be read";
      return std::nullopt;
    }
    at += image.Size;
  }
  return file;
}

// The groups of a program or library under the names they are listed by, each checked as
// the icon or cursor file it is rebuilt into, or as the animated cursor it is.
bool CheckProgram(const ByteSource& source, const std::string& path) {
  std::vector<ResourceGroup> groups;
  switch (ReadResourceGroups(source, groups)) {
    case ResourceReadOutcome::Read:
      break;
    case ResourceReadOutcome::Unknown:
      std::printf("%s: a program of a kind the system does not read\n", path.c_str());
      return false;
    case ResourceReadOutcome::Damaged:
      std::printf(
          "%s: a program or library whose headers, section table or resource tree cannot be read as they state\n",
          path.c_str());
      return false;
    case ResourceReadOutcome::NoGroups:
      std::printf("%s: program or library, no icon, cursor or animated cursor\n", path.c_str());
      return true;
  }
  platform::WideString widePath = platform::WideFromUtf8(path).value_or(platform::WideString());
  std::vector<GroupNames<platform::WideChar>> names =
      NameGroups<platform::WideChar>(groups, EntryNameBase(widePath.c_str()));
  std::printf("%s: program or library, %zu group%s\n", path.c_str(), groups.size(), groups.size() == 1 ? "" : "s");
  bool sound = true;
  for (size_t i = 0; i < groups.size(); ++i) {
    const ResourceGroup& group = groups[i];
    std::string_view extension = GroupExtension(group.Kind);
    platform::WideString name = names[i].Stem + platform::WideString(extension.begin(), extension.end());
    std::string label = "group " + platform::Utf8FromWide(name).value_or("?");
    const char* fault = "its record or an image lies outside the file, an image is empty, or none is there";
    if (group.State != GroupState::Damaged && group.Kind == GroupKind::Animated) {
      sound = CheckAnimatedCursor(source.Slice(group.Data.Offset, group.Data.Size), label) && sound;
      continue;
    }
    std::optional<std::vector<uint8_t>> file;
    if (group.State != GroupState::Damaged) file = RebuiltGroup(source, group, fault);
    if (!file) {
      std::printf("%s: damaged: %s\n", label.c_str(), fault);
      sound = false;
      continue;
    }
    if (group.MissingImages != 0) {
      bool one = group.MissingImages == 1;
      std::printf("%s: damaged: %u image%s that its record names %s not in the file, and left out\n", label.c_str(),
                  group.MissingImages, one ? "" : "s", one ? "is" : "are");
      sound = false;
    }
    sound = CheckIconFile(ByteSource::OfMemory(file->data(), file->size()), label) && sound;
  }
  return sound;
}

// The report of each kind of container.
struct KindCheck {
  ContainerType Kind;
  bool (*Report)(const ByteSource& source, const std::string& path);
};
constexpr KindCheck kKindChecks[] = {{ContainerType::Icon, CheckIconFile},
                                     {ContainerType::Cursor, CheckIconFile},
                                     {ContainerType::Animated, CheckAnimatedCursor},
                                     {ContainerType::Program, CheckProgram}};

// The report of one file; true when nothing in it is damaged.
bool CheckFile(const std::string& path) {
  std::optional<platform::NativePath> native;
#ifdef _WIN32
  if (std::optional<platform::WideString> wide = platform::WideFromUtf8(path))
    native = platform::ToNativePath(wide->c_str());
#else
  native = platform::ToNativePath(path.c_str());
#endif
  platform::UniqueFile file(native ? platform::OpenForReading(*native) : nullptr);
  std::optional<uint64_t> size = file ? platform::SizeOf(file.Get()) : std::nullopt;
  if (!size) {
    std::printf("%s: cannot be read\n", path.c_str());
    return false;
  }
  ByteSource source = ByteSource::OfFile(file.Get(), *size);
  uint8_t head[kContainerHeadBytes];
  ContainerType kind = ReadContainerHead(file.Get(), head).value_or(ContainerType::None);
  for (const KindCheck& check : kKindChecks) {
    if (check.Kind == kind) return check.Report(source, path);
  }
  // Which says what it is not.
  return CheckIconFile(source, path);
}

}  // namespace

int CheckFiles(const std::vector<std::string>& paths) {
  bool sound = true;
  for (const std::string& path : paths) sound = CheckFile(path) && sound;
  std::fflush(stdout);
  return sound ? 0 : 1;
}

}  // namespace zeb::host
