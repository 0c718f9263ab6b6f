// Deletes entries from arbitrary bytes with a list made from the input: an entry's name
// as listed, a prefix wildcard, "*.*" and raw names. A failed deletion must leave the
// container as it was; a successful one a container of the images it kept.
//
// Input: options, cancel choice, fault choice, which entry (low four bits) and how much
// of its name for the wildcard (high four bits), the raw names' length and bytes, then
// the container's bytes.
#include <algorithm>

#include "exports/exports.h"
#include "fuzz/harness.h"
#include "tests/plugin_driver.h"

namespace {

using namespace zeb;
using namespace zeb::fuzz;
using platform::WideChar;

enum Option : uint8_t {
  kWide = 1,
  kListPicked = 2,
  kListAll = 4,
  kListRaw = 8,
  kListPrefix = 16,
  kReadOnly = 32,
  kUpperCase = 64,
  kCursorName = 128,
};

// Raw names: the bytes themselves (narrow) or taken in pairs as UTF-16 units (wide), cut
// at every NUL; an empty one ends the host's list early, as it would.
template <class CharT>
std::vector<std::basic_string<CharT>> RawNames(const Bytes& raw) {
  std::basic_string<CharT> text;
  if constexpr (sizeof(CharT) == 1) {
    text.assign(raw.begin(), raw.end());
  } else {
    for (size_t i = 0; i + 1 < raw.size(); i += 2) text.push_back(CharT(raw[i] | (raw[i + 1] << 8)));
  }
  std::vector<std::basic_string<CharT>> names(1);
  for (CharT c : text) {
    if (c == 0) {
      names.emplace_back();
    } else {
      names.back().push_back(c);
    }
  }
  return names;
}

// Whether the host's list names the listed entry as the plug-in matches names: the same
// name but for ASCII case and the slashes' kind, or a prefix of it followed by "*.*".
template <class CharT>
bool ListNames(const std::vector<std::basic_string<CharT>>& names, const std::string& entry) {
  auto fold = [](auto c) {
    if (c == '\\') return char32_t('/');
    return c >= 'A' && c <= 'Z' ? char32_t(c - 'A' + 'a') : char32_t(c);
  };
  std::basic_string<CharT> text = TextOf<CharT>(entry);
  for (const auto& name : names) {
    if (name.empty()) break;  // the host's list ends there
    bool prefix = name.size() >= 3 && name.compare(name.size() - 3, 3, TextOf<CharT>("*.*")) == 0;
    size_t compared = prefix ? name.size() - 3 : name.size();
    if (prefix ? text.size() < compared : text.size() != compared) continue;
    bool same = true;
    for (size_t i = 0; i < compared && same; ++i) same = fold(name[i]) == fold(text[i]);
    if (same) return true;
  }
  return false;
}

template <class CharT>
int Delete(const fs::path& path, const std::basic_string<CharT>& list) {
  std::basic_string<CharT> names = list;
  if constexpr (sizeof(CharT) == 1) {
    std::string name = test::NarrowPath(path);
    return DeleteFiles(name.data(), names.data());
  } else {
    test::WideString name = test::WidePath(path);
    return DeleteFilesW(name.data(), names.data());
  }
}

// The rewritten container holds the header of the old one with a smaller count, then the
// entries it kept, in their order, with their data back to back after the directory.
void CheckRewrite(const Bytes& before, const Bytes& after) {
  Require(after.size() >= IconDirHeader::kBytes, "the rewritten container has no header");
  IconDirHeader old = IconDirHeader::Load(before.data()), now = IconDirHeader::Load(after.data());
  Require(now.Reserved == 0 && now.Type == old.Type, "the rewritten container changed its type");
  Require(now.Count < old.Count, "a rewrite deleted nothing");
  uint64_t at = IconDirHeader::kBytes + uint64_t(IconDirEntry::kBytes) * now.Count;
  Require(after.size() >= at, "the rewritten directory is cut short");
  size_t next = 0;
  for (size_t j = 0; j < now.Count; ++j) {
    IconDirEntry kept = DirEntryOf(after, j);
    Require(kept.ImageOffset == at, "the kept images do not follow one another");
    Bytes data = Slice(after, kept.ImageOffset, kept.BytesInRes);
    Require(data.size() == kept.BytesInRes, "a kept image runs past the end");
    auto same = [&](size_t i) {
      IconDirEntry old = DirEntryOf(before, i);
      return old.Opaque0 == kept.Opaque0 && old.Opaque1 == kept.Opaque1 && old.BytesInRes == kept.BytesInRes &&
             Slice(before, old.ImageOffset, old.BytesInRes) == data;
    };
    while (next < old.Count && !same(next)) ++next;
    Require(next < old.Count, "a kept image is not one of the old ones, in their order");
    ++next;
    at += kept.BytesInRes;
  }
  // With no image left, the directory's one unused entry says where the images would start.
  if (now.Count == 0) at = kContainerHeadBytes;
  Require(after.size() == at, "the rewritten container has bytes after its images");
}

template <class CharT>
void Run(uint8_t options, uint8_t cancel, uint8_t fault, uint8_t pick, const Bytes& raw, const Bytes& container) {
  const fs::path& folder = FreshScratch();
  fs::path path = folder / ((options & kCursorName) ? "art.cur" : "art.ico");
  test::WriteBytes(path, container);
  if (options & kReadOnly) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  fs::perms perms = *PermsOf(path);

  test::TextKind kind = sizeof(CharT) == 1 ? test::TextKind::Narrow : test::TextKind::Wide;
  InstallProgress(255);
  std::vector<test::Header> entries = test::ListEntries(path, kind).value_or(std::vector<test::Header>());
  std::vector<std::basic_string<CharT>> names;
  bool pickedListed = false;
  if (!entries.empty()) {
    std::string picked = entries[(pick & 15) % entries.size()].Name;
    if (options & kUpperCase) {
      std::transform(picked.begin(), picked.end(), picked.begin(),
                     [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    }
    if (options & kListPicked) names.push_back(TextOf<CharT>(picked));
    if (options & kListPrefix) names.push_back(TextOf<CharT>(picked.substr(0, pick >> 4) + "*.*"));
    pickedListed = (options & (kListPicked | kListPrefix)) != 0;
  }
  if (options & kListAll) names.push_back(TextOf<CharT>("*.*"));
  if (options & kListRaw) {
    for (auto& name : RawNames<CharT>(raw)) names.push_back(name);
  }

  InstallProgress(cancel);
  ArmFault(fault);
  int result = Delete<CharT>(path, HostList(names));
  FaultReport report = DisarmFault();

  Require(result == wcx::E_SUCCESS || result == wcx::E_UNKNOWN_FORMAT || result == wcx::E_EOPEN ||
              result == wcx::E_ECREATE || result == wcx::E_EREAD || result == wcx::E_EWRITE ||
              result == wcx::E_BAD_DATA || result == wcx::E_EABORTED || result == wcx::E_NOT_SUPPORTED,
          "DeleteFiles gave a code outside its set");
  // This build's deletion reports total percentages only.
  bool cancelled = CancelledSince(0, -1000, -1100);
  Require(cancelled == (result == wcx::E_EABORTED), "cancelling and E_EABORTED do not go together");
  std::optional<Bytes> after = ReadIfThere(path);
  Require(after.has_value(), "the container is gone");
  Require(report.Injected || PermsOf(path) == perms, "the container's attributes changed");
  RequireCleanAfterCall(folder, report);

  if (result != wcx::E_SUCCESS) {
    Require(*after == container, "a failed deletion changed the container");
  } else if (*after != container) {
    CheckRewrite(container, *after);
  }
  if (report.Injected || cancelled) return;

  // What the bytes alone decide.
  if (container.size() < kContainerHeadBytes) {
    Require(result == wcx::E_EREAD, "a short file did not give E_EREAD");
    return;
  }
  if (TypeOf(container) == ContainerType::None) {
    Require(result == wcx::E_UNKNOWN_FORMAT, "a file that is no container did not give E_UNKNOWN_FORMAT");
    return;
  }
  if (ExpectedOpenResult(container) != wcx::E_SUCCESS) {
    Require(result == wcx::E_BAD_DATA, "a container without a catalogue did not give E_BAD_DATA");
    return;
  }
  // The png folder's entries follow the images, and a list that names the folder (shown
  // when there are images) or any of them changes nothing.
  size_t count = entries.size() / 2;
  bool namesPngFolder = count > 0 && ListNames(names, "png");
  for (size_t i = count; i < entries.size(); ++i) namesPngFolder = namesPngFolder || ListNames(names, entries[i].Name);
  if (namesPngFolder) {
    Require(result == wcx::E_NOT_SUPPORTED, "a list naming the png folder did not give E_NOT_SUPPORTED");
    return;
  }
  Require(result != wcx::E_NOT_SUPPORTED, "E_NOT_SUPPORTED for a list that names no png file");
  bool allInRange = true;
  for (size_t i = 0; i < count; ++i) {
    IconDirEntry dir = DirEntryOf(container, i);
    allInRange = allInRange && InRange(container, dir.ImageOffset, dir.BytesInRes);
  }
  Require(result == wcx::E_SUCCESS || (result == wcx::E_BAD_DATA && !allInRange), "a sound deletion failed");
  if (result != wcx::E_SUCCESS || count == 0) {
    Require(*after == container, "a container without images changed");
    return;
  }
  if (options & kListAll) {
    Require(after->size() == kContainerHeadBytes && LoadLe16(after->data() + 4) == 0,
            "\"*.*\" did not leave the empty container");
  } else if (pickedListed) {
    Require(*after != container, "the listed entry was not deleted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  InputReader input(data, size);
  uint8_t options = input.Byte();
  uint8_t cancel = input.Byte();
  uint8_t fault = input.Byte();
  uint8_t pick = input.Byte();
  Bytes raw = input.Take(input.Byte());
  Bytes container = input.Rest();
  // Animated cursors have a target of their own.
  if (IsAnimatedCursor(container)) return 0;
  if (options & kWide) {
    Run<WideChar>(options, cancel, fault, pick, raw, container);
  } else {
    Run<char>(options, cancel, fault, pick, raw, container);
  }
  return 0;
}
