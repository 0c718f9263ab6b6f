#include "tests/pe_fixture.h"

#include <algorithm>
#include <map>

#include "container/pe_format.h"

namespace zeb::test {

namespace {

void Put16(Bytes& b, size_t at, uint32_t v) { StoreLe16(b.data() + at, uint16_t(v)); }
void Put32(Bytes& b, size_t at, uint32_t v) { StoreLe32(b.data() + at, v); }
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Names before numbers, each in order.
bool KeyBefore(const ResourceKey& a, const ResourceKey& b) {
  bool aNamed = !a.Name.empty(), bNamed = !b.Name.empty();
  if (aNamed != bNamed) return aNamed;
  return aNamed ? a.Name < b.Name : a.Id < b.Id;
}
bool SameKey(const ResourceKey& a, const ResourceKey& b) { return !KeyBefore(a, b) && !KeyBefore(b, a); }

Bytes GroupRecord(uint16_t type, const std::vector<std::array<uint8_t, 8>>& described,
                  const std::vector<uint32_t>& sizes, uint16_t firstId) {
  Bytes record(IconDirHeader::kBytes + described.size() * GroupDirEntry::kBytes);
  IconDirHeader{0, type, uint16_t(described.size())}.Store(record.data());
  for (size_t i = 0; i < described.size(); ++i) {
    uint8_t* entry = record.data() + IconDirHeader::kBytes + i * GroupDirEntry::kBytes;
    std::copy(described[i].begin(), described[i].end(), entry);
    StoreLe32(entry + 8, sizes[i]);
    StoreLe16(entry + 12, uint16_t(firstId + i));
  }
  return record;
}

struct FileImage {
  std::array<uint8_t, 8> Described;
  Bytes Data;
};

std::vector<FileImage> ImagesOf(const Bytes& file) {
  std::vector<FileImage> images;
  uint16_t count = IconDirHeader::Load(file.data()).Count;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = file.data() + IconDirHeader::kBytes + size_t(i) * IconDirEntry::kBytes;
    IconDirEntry dir = IconDirEntry::Load(entry);
    FileImage image;
    std::copy(entry, entry + 8, image.Described.begin());
    image.Data.assign(file.begin() + dir.ImageOffset, file.begin() + dir.ImageOffset + dir.BytesInRes);
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace

std::vector<FixtureResource> IconGroupResources(ResourceKey name, const Bytes& iconFile, uint16_t firstId,
                                                uint16_t language) {
  std::vector<FixtureResource> out;
  std::vector<std::array<uint8_t, 8>> described;
  std::vector<uint32_t> sizes;
  uint16_t id = firstId;
  for (FileImage& image : ImagesOf(iconFile)) {
    described.push_back(image.Described);
    sizes.push_back(uint32_t(image.Data.size()));
    out.push_back({ResourceKey::Number(kRtIcon), ResourceKey::Number(id++), language, std::move(image.Data)});
  }
  out.push_back({ResourceKey::Number(kRtGroupIcon), std::move(name), language,
                 GroupRecord(uint16_t(ContainerType::Icon), described, sizes, firstId)});
  return out;
}

std::vector<FixtureResource> CursorGroupResources(ResourceKey name, const Bytes& cursorFile, uint16_t firstId,
                                                  bool doubledHeights, uint16_t language) {
  std::vector<FixtureResource> out;
  std::vector<std::array<uint8_t, 8>> described;
  std::vector<uint32_t> sizes;
  uint16_t id = firstId;
  for (FileImage& image : ImagesOf(cursorFile)) {
    // The file's width, height and hotspot become the group's 16-bit width and height,
    // planes and bit count, and the resource's first 4 bytes.
    uint16_t width = image.Described[0] == 0 ? 256 : image.Described[0];
    uint16_t height = image.Described[1] == 0 ? 256 : image.Described[1];
    if (doubledHeights) height = uint16_t(height * 2);
    uint16_t bitCount = LoadLe32(image.Data.data()) == 40 ? LoadLe16(image.Data.data() + 14) : 32;
    std::array<uint8_t, 8> entry{};
    StoreLe16(entry.data(), width);
    StoreLe16(entry.data() + 2, height);
    StoreLe16(entry.data() + 4, 1);
    StoreLe16(entry.data() + 6, bitCount);
    described.push_back(entry);
    Bytes data(image.Described.begin() + 4, image.Described.end());
    data.insert(data.end(), image.Data.begin(), image.Data.end());
    sizes.push_back(uint32_t(data.size()));
    out.push_back({ResourceKey::Number(kRtCursor), ResourceKey::Number(id++), language, std::move(data)});
  }
  out.push_back({ResourceKey::Number(kRtGroupCursor), std::move(name), language,
                 GroupRecord(uint16_t(ContainerType::Cursor), described, sizes, firstId)});
  return out;
}

std::vector<FixtureResource> Joined(std::initializer_list<std::vector<FixtureResource>> parts) {
  std::vector<FixtureResource> all;
  for (const std::vector<FixtureResource>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kHeadersBytes = 0x400;
constexpr uint32_t kPeAt = 0x80;

// The tree's bytes, at offsets from its root, with where each part went.
struct Tree {
  Bytes Data;
  std::vector<uint32_t> TypeEntries, NameEntries, LanguageEntries, DataEntries, DataAt;
};

Tree BuildTree(const std::vector<FixtureResource>& resources, uint32_t rva) {
  std::vector<size_t> order(resources.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const FixtureResource &x = resources[a], &y = resources[b];
    if (!SameKey(x.Type, y.Type)) return KeyBefore(x.Type, y.Type);
    return KeyBefore(x.Name, y.Name);
  });
  // Runs of one type, and within them of one name.
  struct Run {
    size_t First, Count;
  };
  auto runs = [&](size_t begin, size_t end, auto same) {
    std::vector<Run> out;
    for (size_t i = begin; i < end;) {
      size_t j = i + 1;
      while (j < end && same(resources[order[i]], resources[order[j]])) ++j;
      out.push_back({i, j - i});
      i = j;
    }
    return out;
  };
  auto sameType = [](const FixtureResource& a, const FixtureResource& b) { return SameKey(a.Type, b.Type); };
  auto sameName = [](const FixtureResource& a, const FixtureResource& b) {
    return SameKey(a.Type, b.Type) && SameKey(a.Name, b.Name);
  };
  std::vector<Run> types = runs(0, order.size(), sameType);
  std::vector<std::vector<Run>> names;
  for (const Run& t : types) names.push_back(runs(t.First, t.First + t.Count, sameName));

  auto directoryBytes = [](size_t entries) { return uint32_t(ResourceDirectory::kBytes + 8 * entries); };
  // Directories breadth first, then data entries, then names, then the data.
  uint32_t at = directoryBytes(types.size());
  std::vector<uint32_t> typeDirs, nameDirs;
  for (size_t t = 0; t < types.size(); ++t) {
    typeDirs.push_back(at);
    at += directoryBytes(names[t].size());
  }
  for (size_t t = 0; t < types.size(); ++t) {
    for (const Run& n : names[t]) {
      nameDirs.push_back(at);
      at += directoryBytes(n.Count);
    }
  }
  uint32_t dataEntries = at;
  at += uint32_t(resources.size() * ResourceDataEntry::kBytes);
  std::map<std::u16string, uint32_t> nameAt;
  for (const FixtureResource& r : resources) {
    for (const ResourceKey* key : {&r.Type, &r.Name}) {
      if (key->Name.empty() || nameAt.count(key->Name) != 0) continue;
      nameAt[key->Name] = at;
      at += uint32_t(2 + 2 * key->Name.size());
    }
  }
  std::vector<uint32_t> dataAt(resources.size());
  for (size_t i : order) {
    at = AlignUp(at, 8);
    dataAt[i] = at;
    at += uint32_t(resources[i].Data.size());
  }

  Tree tree;
  Bytes& b = tree.Data;
  b.assign(at, 0);
  tree.LanguageEntries.resize(resources.size());
  tree.DataEntries.resize(resources.size());
  tree.DataAt.resize(resources.size());
  auto writeDirectory = [&](uint32_t dirAt, const std::vector<const ResourceKey*>& keys,
                            const std::vector<uint32_t>& targets, std::vector<uint32_t>* entriesAt) {
    uint16_t named = uint16_t(std::count_if(keys.begin(), keys.end(), [](auto k) { return !k->Name.empty(); }));
    Put16(b, dirAt + 12, named);
    Put16(b, dirAt + 14, uint32_t(keys.size()) - named);
    for (size_t i = 0; i < keys.size(); ++i) {
      uint32_t entry = dirAt + uint32_t(ResourceDirectory::kBytes + 8 * i);
      uint32_t name = keys[i]->Name.empty() ? keys[i]->Id : nameAt[keys[i]->Name] | ResourceDirectoryEntry::kHighBit;
      Put32(b, entry, name);
      Put32(b, entry + 4, targets[i]);
      if (entriesAt) entriesAt->push_back(entry);
    }
  };
  std::vector<const ResourceKey*> typeKeys;
  std::vector<uint32_t> typeTargets;
  for (size_t t = 0; t < types.size(); ++t) {
    typeKeys.push_back(&resources[order[types[t].First]].Type);
    typeTargets.push_back(typeDirs[t] | ResourceDirectoryEntry::kHighBit);
  }
  writeDirectory(0, typeKeys, typeTargets, &tree.TypeEntries);
  size_t nameDir = 0;
  uint32_t dataEntry = dataEntries;
  for (size_t t = 0; t < types.size(); ++t) {
    std::vector<const ResourceKey*> nameKeys;
    std::vector<uint32_t> nameTargets;
    for (size_t n = 0; n < names[t].size(); ++n) {
      nameKeys.push_back(&resources[order[names[t][n].First]].Name);
      nameTargets.push_back(nameDirs[nameDir + n] | ResourceDirectoryEntry::kHighBit);
    }
    writeDirectory(typeDirs[t], nameKeys, nameTargets, &tree.NameEntries);
    for (const Run& n : names[t]) {
      std::vector<ResourceKey> languages;
      std::vector<const ResourceKey*> languageKeys;
      std::vector<uint32_t> languageTargets;
      languages.reserve(n.Count);
      std::vector<uint32_t> entries;
      for (size_t k = 0; k < n.Count; ++k) {
        size_t index = order[n.First + k];
        languages.push_back(ResourceKey::Number(resources[index].Language));
        languageKeys.push_back(&languages.back());
        languageTargets.push_back(dataEntry);
        Put32(b, dataEntry, rva + dataAt[index]);
        Put32(b, dataEntry + 4, uint32_t(resources[index].Data.size()));
        tree.DataEntries[index] = dataEntry;
        tree.DataAt[index] = dataAt[index];
        dataEntry += uint32_t(ResourceDataEntry::kBytes);
      }
      writeDirectory(nameDirs[nameDir++], languageKeys, languageTargets, &entries);
      for (size_t k = 0; k < n.Count; ++k) tree.LanguageEntries[order[n.First + k]] = entries[k];
    }
  }
  for (const auto& [name, offset] : nameAt) {
    Put16(b, offset, uint32_t(name.size()));
    for (size_t i = 0; i < name.size(); ++i) Put16(b, offset + 2 + 2 * i, name[i]);
  }
  for (size_t i = 0; i < resources.size(); ++i)
    std::copy(resources[i].Data.begin(), resources[i].Data.end(), b.begin() + dataAt[i]);
  return tree;
}

struct Section {
  const char* Name;
  uint32_t Rva, VirtualSize, RawOffset, RawSize, Characteristics;
};

}  // namespace

PeFixture MakePe(const std::vector<FixtureResource>& resources, const PeLayout& layout) {
  PeFixture pe;
  std::vector<Section> sections;
  constexpr uint32_t kCode = 0x60000020, kData = 0x40000040, kRelocations = 0x42000040;
  sections.push_back({".text", 0x1000, 0x10, kHeadersBytes, kFileAlignment, kCode});
  uint32_t rsrcRva = 0x2000;
  Tree tree = BuildTree(resources, rsrcRva);
  uint32_t treeBytes = uint32_t(tree.Data.size());
  uint32_t rsrcRaw = kHeadersBytes + kFileAlignment;
  sections.push_back({".rsrc", rsrcRva, treeBytes, rsrcRaw, AlignUp(treeBytes, kFileAlignment), kData});
  uint32_t end = rsrcRaw + sections.back().RawSize;
  uint32_t imageEnd = rsrcRva + AlignUp(treeBytes, kSectionAlignment);
  if (layout.SectionAfterResources) {
    sections.push_back({".reloc", imageEnd, 0x0C, end, kFileAlignment, kRelocations});
    end += kFileAlignment;
    imageEnd += kSectionAlignment;
  }

  Bytes& b = pe.File;
  b.assign(end + layout.OverlayBytes, 0);
  for (uint32_t i = end; i < b.size(); ++i) b[i] = uint8_t(0xA0 + i % 7);
  Put16(b, 0, DosHeader::kMagic);
  Put32(b, 0x3C, kPeAt);
  pe.PeHeader = kPeAt;
  Put32(b, kPeAt, kPeSignature);
  uint32_t coff = kPeAt + 4;
  uint16_t optionalBytes = layout.Plus ? 240 : 224;
  Put16(b, coff, layout.Plus ? 0x8664 : 0x14C);
  Put16(b, coff + 2, uint32_t(sections.size()));
  Put16(b, coff + 16, optionalBytes);
  Put16(b, coff + 18, layout.Plus ? 0x2022 : 0x2102);  // a DLL
  uint32_t opt = coff + uint32_t(CoffHeader::kBytes);
  pe.OptionalHeader = opt;
  Put16(b, opt, layout.Plus ? OptionalHeaderForm::kPe32Plus : OptionalHeaderForm::kPe32);
  Put32(b, opt + 20, 0x1000);  // the code's base
  if (layout.Plus) {
    Put32(b, opt + 24, 0x80000000);
    Put32(b, opt + 28, 0x1);
  } else {
    Put32(b, opt + 28, 0x10000000);
  }
  Put32(b, opt + 32, kSectionAlignment);
  Put32(b, opt + 36, kFileAlignment);
  Put16(b, opt + 40, 4);  // the system's version, and the subsystem's
  Put16(b, opt + 48, 4);
  Put32(b, opt + 56, imageEnd);
  Put32(b, opt + 60, kHeadersBytes);
  Put16(b, opt + 68, 2);  // the Windows GUI
  OptionalHeaderForm form = layout.Plus ? OptionalHeaderForm::Plus() : OptionalHeaderForm::Classic();
  Put32(b, opt + form.DirectoryCountAt, 16);
  pe.ResourceDirectory = opt + form.DirectoriesAt + DataDirectory::kResources * uint32_t(DataDirectory::kBytes);
  Put32(b, pe.ResourceDirectory, rsrcRva);
  Put32(b, pe.ResourceDirectory + 4, treeBytes);

  pe.SectionTable = opt + optionalBytes;
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    uint32_t h = pe.SectionTable + uint32_t(i * SectionHeader::kBytes);
    for (size_t c = 0; s.Name[c] != 0; ++c) b[h + c] = uint8_t(s.Name[c]);
    Put32(b, h + 8, s.VirtualSize);
    Put32(b, h + 12, s.Rva);
    Put32(b, h + 16, s.RawSize);
    Put32(b, h + 20, s.RawOffset);
    Put32(b, h + 36, s.Characteristics);
    if (s.Rva == rsrcRva) pe.ResourceSection = h;
  }
  std::copy(tree.Data.begin(), tree.Data.end(), b.begin() + rsrcRaw);
  pe.ResourceRva = rsrcRva;
  pe.TreeAt = rsrcRaw;
  auto inFile = [&](std::vector<uint32_t> offsets) {
    for (uint32_t& o : offsets) o += rsrcRaw;
    return offsets;
  };
  pe.TypeEntries = inFile(tree.TypeEntries);
  pe.NameEntries = inFile(tree.NameEntries);
  pe.LanguageEntries = inFile(tree.LanguageEntries);
  pe.DataEntries = inFile(tree.DataEntries);
  pe.DataAt = inFile(tree.DataAt);
  return pe;
}

NeFixture MakeNe(const std::vector<FixtureResource>& resources, const NeLayout& layout) {
  constexpr uint32_t kNeAt = 0x40;
  constexpr uint32_t kTableAt = kNeAt + uint32_t(NeHeader::kBytes);
  std::vector<ResourceKey> types;
  for (const FixtureResource& r : resources) {
    if (std::none_of(types.begin(), types.end(), [&](const ResourceKey& t) { return SameKey(t, r.Type); }))
      types.push_back(r.Type);
  }
  // The shift, each type with its resources, the end, then the names and their end.
  uint32_t namesAt = 2 + uint32_t(types.size() * NeTypeInfo::kBytes + resources.size() * NeNameInfo::kBytes) + 2;
  std::map<std::u16string, uint32_t> nameAt;
  uint32_t at = namesAt;
  for (const FixtureResource& r : resources) {
    for (const ResourceKey* key : {&r.Type, &r.Name}) {
      if (key->Name.empty() || nameAt.count(key->Name) != 0) continue;
      nameAt[key->Name] = at;
      at += uint32_t(1 + key->Name.size());
    }
  }
  uint32_t tableBytes = at + 1;
  const Bytes residentNames = {4, 'T', 'E', 'S', 'T', 0, 0, 0};
  uint32_t align = 1u << layout.Shift;
  uint32_t dataAt = AlignUp(kTableAt + tableBytes + uint32_t(residentNames.size()), align);

  NeFixture ne;
  Bytes& b = ne.File;
  b.assign(dataAt, 0);
  Put16(b, 0, DosHeader::kMagic);
  Put32(b, 0x3C, kNeAt);
  ne.NeHeader = kNeAt;
  Put16(b, kNeAt, kNeSignature);
  b[kNeAt + 2] = 5;
  Put16(b, kNeAt + 0x24, kTableAt - kNeAt);
  Put16(b, kNeAt + 0x26, kTableAt + tableBytes - kNeAt);
  Put16(b, kNeAt + 0x28, kTableAt + tableBytes + uint32_t(residentNames.size()) - kNeAt);
  Put16(b, kNeAt + 0x2A, kTableAt + tableBytes + uint32_t(residentNames.size()) - kNeAt);
  Put16(b, kNeAt + 0x32, layout.Shift);
  b[kNeAt + 0x36] = 2;  // Windows
  ne.Table = kTableAt;
  Put16(b, kTableAt, layout.Shift);
  auto keyWord = [&](const ResourceKey& key) {
    return key.Name.empty() ? uint32_t(key.Id | NeTypeInfo::kIdBit) : nameAt[key.Name];
  };
  ne.NameInfos.resize(resources.size());
  uint32_t entry = kTableAt + 2;
  uint32_t data = dataAt;
  size_t written = 0;
  for (const ResourceKey& type : types) {
    uint32_t typeAt = entry;
    Put16(b, typeAt, keyWord(type));
    entry += uint32_t(NeTypeInfo::kBytes);
    uint16_t count = 0;
    for (size_t i = 0; i < resources.size(); ++i) {
      if (!SameKey(resources[i].Type, type)) continue;
      ++count;
      uint32_t size = uint32_t(resources[i].Data.size());
      uint32_t units = AlignUp(size, align) / align;
      bool last = ++written == resources.size();
      b.resize(data + (last && !layout.PadLastResource ? size : units * align), 0);
      std::copy(resources[i].Data.begin(), resources[i].Data.end(), b.begin() + data);
      Put16(b, entry, data / align);
      Put16(b, entry + 2, units);
      Put16(b, entry + 4, 0x1C30);  // moveable, pure, discardable
      Put16(b, entry + 6, keyWord(resources[i].Name));
      ne.NameInfos[i] = entry;
      entry += uint32_t(NeNameInfo::kBytes);
      data += units * align;
    }
    Put16(b, typeAt + 2, count);
  }
  ne.TableEnd = entry;
  for (const auto& [name, offset] : nameAt) {
    b[kTableAt + offset] = uint8_t(name.size());
    for (size_t i = 0; i < name.size(); ++i) b[kTableAt + offset + 1 + i] = uint8_t(name[i]);
  }
  std::copy(residentNames.begin(), residentNames.end(), b.begin() + kTableAt + tableBytes);
  return ne;
}

}  // namespace zeb::test
