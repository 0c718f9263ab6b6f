/*
 * Packs image files into icon, cursor and animated cursor containers in a temporary folder and
 * checks the return code, the container's bytes or listed names, and which source files survive.
 * Fixture helpers build both the input files and the expected container, so most checks compare
 * whole files byte for byte. Containers lie beside the source folder, which lets a listing of the
 * outer folder reveal a leftover temporary file. One suite runs with narrow and with wide text
 * calls; a second feeds in damaged sources, one per parameter. Later tests lean on rules proved
 * earlier: the order of images, one image per size and depth, and deletion only after the
 * container is replaced.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/fault_sweep.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using wcx::E_EABORTED;
using wcx::E_EOPEN;
using wcx::E_EREAD;
using wcx::E_NO_FILES;
using wcx::E_TOO_MANY_FILES;
using wcx::E_UNKNOWN_FORMAT;
using wcx::PK_PACK_MOVE_FILES;
using wcx::PK_PACK_SAVE_PATHS;

// The directory bytes are built from the same side and depth as the image data, so the entry and
// the image agree. Tests that need them to differ change one of the two afterwards.
FixtureImage Dib(uint32_t side, uint16_t bits, uint8_t fill = 0) {
  FixtureImage image{MakeDib(side, side, bits), IconDirBytes(side, side, bits)};
  image.Data.back() = fill;  // tells images of one kind and size apart
  return image;
}
// Readers leave bytes after IEND alone.
FixtureImage Png(uint32_t side, uint8_t fill = 0) {
  // Colour type 6 is RGBA, hence the 32 bits given to the directory entry.
  FixtureImage image{MakeSoundPng(side, side, 6), IconDirBytes(side, side, 32)};
  image.Data.push_back(fill);
  return image;
}

const std::string kSep(1, platform::kSeparator);

// Names in a pack list are relative to source_, while containers are usually made directly in
// folder_. The parameter picks the text kind and has to reach both the packing and the listing
// calls.
class PackingTest : public ::testing::TestWithParam<TextKind> {
 protected:
  void SetUp() override {
    InstallProgress();
    source_ = folder_ / "source";
    fs::create_directory(source_);
  }

  // Writes a one-image file into the source folder.
  std::string Source(const std::string& name, const FixtureImage& image, ContainerType type = ContainerType::Icon) {
    // The name is taken as UTF-8 and may contain a subfolder, which must exist already. Returning
    // it lets a call stand inside the list given to Pack: the arguments are evaluated first, so
    // the file is on disk before packing starts.
    WriteBytes(source_ / fs::u8path(name), MakeOneImageFile(type, image));
    return name;
  }

  int Pack(const fs::path& container, const std::vector<std::string>& names, int flags = PK_PACK_SAVE_PATHS) {
    // PackCall only prepares the call; the second pair of parentheses runs it and yields the
    // result code.
    return PackCall(container, source_, names, flags, GetParam())();
  }

  std::vector<std::string> Names(const fs::path& container) {
    std::vector<std::string> names;
    // A container that cannot be listed gives no names, so a test fails on its comparison instead
    // of reading an empty optional. value_or returns by value, which keeps the vector alive for
    // the whole loop.
    for (const Header& h : ListEntries(container, GetParam()).value_or(std::vector<Header>{})) names.push_back(h.Name);
    return names;
  }

  TempFolder folder_;
  fs::path source_;
};

TEST_P(PackingTest, NewContainerTakesItsTypeFromTheExtension) {
  FixtureImage image = Dib(32, 4);
  std::string file = Source("a.ico", image);
  // The extension counts in either case, and only the last one: "x.cur.bak" becomes an icon, as
  // does a name without an extension.
  for (const char* name : {"new.Cur", "NEW.CUR", "new.ico", "new", "x.cur.bak"}) {
    fs::path container = folder_ / name;
    ASSERT_EQ(Pack(container, {file}), 0) << name;
    bool cursor = fs::path(name).extension() == ".Cur" || fs::path(name).extension() == ".CUR";
    // An icon's planes and bit count are no hotspot.
    FixtureImage expected = image;
    // Bytes 4 to 7 of an entry are planes and bit count in an icon but the hotspot's x and y in a
    // cursor. Left as they are, 1 and 4 would turn into a hotspot at (1, 4).
    if (cursor) std::fill(expected.DirBytes.begin() + 4, expected.DirBytes.end(), 0);
    EXPECT_EQ(ReadBytes(container), MakeOneImageFile(cursor ? ContainerType::Cursor : ContainerType::Icon, expected))
        << name;
    EXPECT_NE(fs::status(container).permissions() & fs::perms::owner_write, fs::perms::none) << name;
  }
}

// The host shows the png folder as any other: what is packed while it is open goes in as
// at the root.
TEST_P(PackingTest, IntoThePngFolderPacksAsAtTheRoot) {
  // Both containers start from the same bytes and get the same file, so comparing the two results
  // is enough to show that the open folder makes no difference.
  Bytes before = MakeContainer(ContainerType::Icon, {Dib(16, 8), Dib(48, 32)});
  std::string file = Source("new.ico", Dib(32, 4));
  fs::path atRoot = folder_ / "root.ico", inFolder = folder_ / "png.ico";
  WriteBytes(atRoot, before);
  WriteBytes(inFolder, before);
  ASSERT_EQ(Pack(atRoot, {file}), 0);
  WithPngFolder([&] { EXPECT_EQ(PackCall(inFolder, source_, {file}, PK_PACK_SAVE_PATHS, GetParam(), "png")(), 0); });
  EXPECT_EQ(ReadBytes(inFolder), ReadBytes(atRoot));
}

// The name says cursor, the type field says icon, and the field decides. The packed source is a
// cursor file, so its type must not leak into the container either.
TEST_P(PackingTest, AnExistingContainersOwnTypeWins) {
  fs::path container = folder_ / "x.cur";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {Dib(16, 8)}));
  ASSERT_EQ(Pack(container, {Source("a.ico", Dib(32, 4), ContainerType::Cursor)}), 0);
  // Byte 2 is the low byte of the header's type field: 1 for icon, 2 for cursor.
  EXPECT_EQ(ReadBytes(container)[2], 1);
}

// Depth rises and, within one depth, size falls: 4-bit 32, 8-bit 16, then 32-bit 48 before 32-bit
// 16. The new image is sorted in among the old ones, not appended.
TEST_P(PackingTest, WritesAllImagesByDepthThenSize) {
  FixtureImage big32 = Dib(48, 32), small8 = Dib(16, 8), small32 = Dib(16, 32), new4 = Dib(32, 4);
  fs::path container = folder_ / "art.ico";
  ContainerLayout messy, padded;
  messy.GapBefore = 3;
  messy.ReverseData = true;
  messy.TrailingBytes = 9;
  padded.PadAfterDirectory = 5;
  padded.ReverseAll = true;
  // Either layout must come out in the default one, which shows that packing rewrites the file and
  // carries over no gaps, padding, trailing bytes or old data order.
  for (const ContainerLayout& layout : {messy, padded}) {
    WriteBytes(container, MakeContainer(ContainerType::Icon, {big32, small8, small32}, layout));
    ASSERT_EQ(Pack(container, {Source("new.ico", new4)}), 0);
    EXPECT_EQ(ReadBytes(container), MakeContainer(ContainerType::Icon, {new4, small8, big32, small32}));
    // Only the container and the source folder may remain; a temporary file would show up here.
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"art.ico", "source"}));
  }
}

// The two old 16-pixel 8-bit images are not neighbours, so a replacement that stopped at the first
// match would leave old2 behind. The fill bytes 1, 2 and 3 tell which image survived.
TEST_P(PackingTest, ANewImageReplacesEveryImageOfItsKey) {
  FixtureImage old1 = Dib(16, 8, 1), old2 = Dib(16, 8, 2), other = Dib(32, 32), fresh = Dib(16, 8, 3);
  fs::path container = folder_ / "art.ico";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {old1, other, old2}));
  ASSERT_EQ(Pack(container, {Source("fresh.ico", fresh)}), 0);
  EXPECT_EQ(ReadBytes(container), MakeContainer(ContainerType::Icon, {fresh, other}));
}

// Both files hold a 16-pixel 8-bit image. The second is left out, and deleting it would lose an
// image that is in no container, so only 1.ico may go.
TEST_P(PackingTest, OfFilesWithOneKeyOnlyTheFirstIsPackedAndMoved) {
  FixtureImage first = Dib(16, 8, 1), second = Dib(16, 8, 2);
  fs::path container = folder_ / "art.ico";
  ASSERT_EQ(Pack(container, {Source("1.ico", first), Source("2.ico", second)}, PK_PACK_MOVE_FILES), 0);
  EXPECT_EQ(ReadBytes(container), MakeOneImageFile(ContainerType::Icon, first));
  EXPECT_FALSE(fs::exists(source_ / "1.ico"));
  EXPECT_TRUE(fs::exists(source_ / "2.ico"));
}

// A list entry that ends in a separator names a folder and adds no image itself. The files below
// it are listed separately and packed by their relative paths.
TEST_P(PackingTest, FolderNamesArePassedOverAndTheirFilesPacked) {
  fs::create_directory(source_ / "sub");
  FixtureImage a = Dib(16, 8), b = Dib(32, 8);
  Source("sub" + kSep + "a.ico", a);
  Source("sub" + kSep + "b.ico", b);
  fs::path container = folder_ / "art.ico";
  ASSERT_EQ(Pack(container, {"sub" + kSep, "sub" + kSep + "a.ico", "sub" + kSep + "b.ico"}), 0);
  EXPECT_EQ(Names(container), (std::vector<std::string>{"art_32x32_8bit.ico", "art_16x16_8bit.ico"}));
}

// What each kind of unsound file gives alone: nothing to pack.
TEST_P(PackingTest, ListsThatYieldNothingCreateAndChangeNothing) {
  Bytes png = MakePng(16, 16, 6);
  // The signature takes 8 bytes and the IHDR chunk 25, so 32 bytes end one short of the chunk's
  // checksum.
  WriteBytes(source_ / "cut.png", FirstBytes(png, 32));
  // The first chunk's type starts at offset 12, after the 8-byte signature and the 4-byte length.
  // PNG chunk names are case sensitive, so "iHDR" is not a header chunk.
  png[12] = 'i';
  WriteBytes(source_ / "no-ihdr.png", png);
  BmpRecipe rle;
  rle.BitCount = 8;
  // Compression 1 is 8-bit run-length encoding; the 3 used below stands for bit fields.
  rle.Compression = 1;
  WriteBytes(source_ / "rle.bmp", MakeBmp(rle));
  BmpRecipe sixteen;
  sixteen.BitCount = 16;
  sixteen.Compression = 3;
  WriteBytes(source_ / "16bit.bmp", MakeBmp(sixteen));
  BmpRecipe wide;
  wide.Width = 300;
  WriteBytes(source_ / "wide.bmp", MakeBmp(wide));
  Bytes lying = MakeContainer(ContainerType::Icon, {Dib(16, 8), Dib(32, 8)});
  // This is the ImageOffset of the second entry: 6 bytes of header, 16 of the first entry, then 12
  // into the second. It now points at the end of the file, where no data is left. The first image
  // is sound but must not be packed either.
  StoreLe32(lying.data() + 6 + 16 + 12, uint32_t(lying.size()));
  WriteBytes(source_ / "lying.ico", lying);
  // 22 bytes of image data: a container holding it could not be listed again.
  Bytes tooShort = MakeOneImageFile(ContainerType::Icon, Dib(16, 8));
  // 44 is 22 bytes of header and entry plus 22 of data. The size field at 6 + 8 = 14 is set to
  // match, so the entry fits the file and only the image itself is too short.
  tooShort.resize(44);
  StoreLe32(tooShort.data() + 14, 22);
  WriteBytes(source_ / "short.ico", tooShort);
  fs::create_directory(source_ / "sub");

  fs::path missing = folder_ / "missing.ico";
  fs::path existing = folder_ / "existing.ico";
  Bytes original = MakeContainer(ContainerType::Icon, {Dib(16, 8)});
  WriteBytes(existing, original);
  // The lists are empty, a folder only, and a mix of unsound files, a file that does not exist and
  // a folder named without its separator. Each is tried on a missing and on an existing container:
  // the first must not be created, the second must keep its bytes.
  for (auto list : std::vector<std::vector<std::string>>{{},
                                                         {"sub" + kSep},
                                                         {"cut.png", "no-ihdr.png", "rle.bmp", "16bit.bmp", "wide.bmp",
                                                          "lying.ico", "short.ico", "gone.ico", "sub"}}) {
    EXPECT_EQ(Pack(missing, list), E_NO_FILES);
    EXPECT_EQ(Pack(existing, list), E_NO_FILES);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(ReadBytes(existing), original);
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"existing.ico", "source"}));
  }
}

TEST_P(PackingTest, RepeatedPackingsKeepTheOrderAndEveryName) {
  FixtureImage dib = Dib(32, 8), big = Png(512, 1), small = Png(256, 2), added = Dib(16, 4);
  fs::path container = folder_ / "art.ico";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {dib, big, small}));
  // DIB names carry no number, while the PNG names count 0, 1 in container order. A changed order
  // would therefore also change the names.
  std::vector<std::string> names = {"art_16x16_4bit.ico", "art_32x32_8bit.ico", "art_512x512_32bit_0.png",
                                    "art_256x256_32bit_1.png"};
  // The first round adds the 4-bit image and the later nine replace it, yet the bytes must be the
  // same each time.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Pack(container, {Source("x.ico", added)}), 0) << i;
    EXPECT_EQ(ReadBytes(container), MakeContainer(ContainerType::Icon, {added, dib, big, small})) << i;
    EXPECT_EQ(Names(container), names) << i;
  }
}

// One key for DIB and PNG images alike: either replaces the other.
TEST_P(PackingTest, AnImageReplacesTheOneOfItsDepthAndSizeWhicheverItsForm) {
  FixtureImage dib256 = Dib(256, 32), png256 = Png(256, 1), png48 = Png(48, 2), dib48 = Dib(48, 32, 3);
  fs::path container = folder_ / "art.ico";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {png48, dib256, Dib(16, 8)}));
  // The bare PNG file has no directory entry, so the packer has to derive one from the image.
  WriteBytes(source_ / "new.png", png256.Data);
  ASSERT_EQ(Pack(container, {"new.png", Source("dib48.ico", dib48)}), 0);
  // Width and height 0 mean 256, followed by one plane and 32 bits as little-endian words. The new
  // PNG replaces dib256 and the new DIB replaces png48; 256 then sorts before 48 at the same
  // depth.
  FixtureImage packedPng{png256.Data, {0, 0, 0, 0, 1, 0, 32, 0}};
  EXPECT_EQ(ReadBytes(container), MakeContainer(ContainerType::Icon, {Dib(16, 8), packedPng, dib48}));
}

TEST_P(PackingTest, AnExtractedPngEntryPackedBackTakesItsPlace) {
  FixtureImage big = Png(512, 1), small = Png(256, 2);
  fs::path container = folder_ / "art.ico";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {big, small}));
  fs::path extracted = source_ / "art_256x256_32bit_1.png";
  {
    OpenedArchive archive(container, GetParam());
    // The 256-pixel image is the second entry, so two steps lead to it. The archive object goes
    // out of scope before the container is packed into.
    ASSERT_TRUE(archive.Next());
    ASSERT_TRUE(archive.Next());
    ASSERT_EQ(archive.Process(wcx::PK_EXTRACT, extracted), 0);
  }
  Bytes edited = ReadBytes(extracted);
  // The last byte is the one Png() puts after IEND, so the edited file is still a sound PNG and
  // its change can be traced in the container.
  edited.back() = 0x77;
  WriteBytes(extracted, edited);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Pack(container, {extracted.filename().string()}), 0) << i;
    EXPECT_EQ(Names(container), (std::vector<std::string>{"art_512x512_32bit_0.png", "art_256x256_32bit_1.png"})) << i;
    Bytes now = ReadBytes(container);
    IconDirEntry first = IconDirEntry::Load(now.data() + 6), second = IconDirEntry::Load(now.data() + 6 + 16);
    // The first image is read as the bytes up to the second one's offset, which also demands that
    // the data lie in directory order without a gap.
    EXPECT_EQ(Bytes(now.begin() + first.ImageOffset, now.begin() + second.ImageOffset), big.Data) << i;
    EXPECT_EQ(Bytes(now.begin() + second.ImageOffset, now.end()), edited) << i;
  }
}

// Every image of an icon or cursor file, each keyed alone; of one key the first in list
// order, across files. A cursor image takes an icon's planes and bit count, an icon
// image the hotspot (0, 0); moving deletes only the files of which nothing was left out.
TEST_P(PackingTest, PacksEveryImageOfIconAndCursorFiles) {
  FixtureImage icon48 = Dib(48, 32, 1), icon16 = Dib(16, 8, 1), iconPng = Png(256, 1);
  FixtureImage cursor32{MakeDib(32, 32, 4), CursorDirBytes(32, 32, 5, 7)};
  FixtureImage cursor16{MakeDib(16, 16, 8), CursorDirBytes(16, 16, 1, 2)};
  WriteBytes(source_ / "icons.ico", MakeContainer(ContainerType::Icon, {icon48, iconPng, icon16}));
  WriteBytes(source_ / "pointers.cur", MakeContainer(ContainerType::Cursor, {cursor32, cursor16}));
  std::vector<std::string> list = {"icons.ico", "pointers.cur"};

  fs::path icon = folder_ / "art.ico";
  // Listed first, icons.ico supplies the 16-pixel 8-bit image, and the cursor's image of that key
  // is dropped. So icons.ico is moved and pointers.cur stays.
  ASSERT_EQ(Pack(icon, list, PK_PACK_MOVE_FILES), 0);
  FixtureImage asIcon32{cursor32.Data, {32, 32, 0, 0, 1, 0, 4, 0}};
  EXPECT_EQ(ReadBytes(icon), MakeContainer(ContainerType::Icon, {asIcon32, icon16, iconPng, icon48}));
  EXPECT_FALSE(fs::exists(source_ / "icons.ico"));
  EXPECT_TRUE(fs::exists(source_ / "pointers.cur")) << "its 16-pixel 8-bit image was left out";

  // The move deleted icons.ico, so it is written again. With the list reversed, cursor16 now comes
  // first and icon16 is the one left out.
  WriteBytes(source_ / "icons.ico", MakeContainer(ContainerType::Icon, {icon48, iconPng, icon16}));
  fs::path cursor = folder_ / "art.cur";
  ASSERT_EQ(Pack(cursor, {"pointers.cur", "icons.ico"}), 0);
  FixtureImage png{iconPng.Data, {0, 0, 0, 0, 0, 0, 0, 0}};
  FixtureImage big{icon48.Data, CursorDirBytes(48, 48, 0, 0)};
  EXPECT_EQ(ReadBytes(cursor), MakeContainer(ContainerType::Cursor, {cursor32, cursor16, png, big}));
}

// A BMP file's image is made anew: a DIB icon image of the same pixels.
TEST_P(PackingTest, PacksBmpFilesAsIconImages) {
  // The negative height marks rows stored from the top down; the icon's entry must still say 16.
  WriteBytes(source_ / "a.bmp", MakeBmp(Bmp(16, -16, 32, 124, 3)));
  fs::path container = folder_ / "art.ico";
  ASSERT_EQ(Pack(container, {"a.bmp"}), 0);
  EXPECT_EQ(Names(container), std::vector<std::string>{"art_16x16_32bit.ico"});
  Bytes now = ReadBytes(container);
  IconDirEntry entry = IconDirEntry::Load(now.data() + 6);
  // Width sits in the low byte and height in the next; the colour count and the reserved byte are
  // 0. Below, planes fill the low half and bit count the high half.
  EXPECT_EQ(entry.Opaque0, 16u | 16u << 8);
  EXPECT_EQ(entry.Opaque1, 1u | 32u << 16);
  // A 40-byte header, 1024 bytes of pixels and a mask of 16 rows: 16 one-bit pixels take 2 bytes,
  // padded to 4. That makes 1128, and 1150 with the 22 bytes before it.
  EXPECT_EQ(entry.BytesInRes, 40u + 16 * 16 * 4 + 16 * 4);
  EXPECT_EQ(now.size(), 22u + entry.BytesInRes);
}

TEST_P(PackingTest, ReportsNewImagesByPathAndEverythingElseWithoutAName) {
  FixtureImage big = Dib(64, 1);
  // One byte more than 65536 makes the image's data go out in two pieces, so the reports show both
  // the piece size and the remainder.
  big.Data.resize(65537, 7);
  FixtureImage existingImage = Dib(16, 32);
  fs::path container = folder_ / "art.ico";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {existingImage}));
  Source("big.ico", big);
  ASSERT_EQ(Pack(container, {"big.ico"}), 0);
  std::string path = NarrowPath(source_) + kSep + "big.ico";
  // The existing image is not reported under the new file's path: after the two pieces, 65536 and
  // 1, comes one report named "-" with size 0.
  std::vector<std::pair<std::string, int>> expected = {{path, 65536}, {path, 1}, {"-", 0}};
  EXPECT_EQ(Progress().Calls, expected);
}

TEST_P(PackingTest, CancellingAtAnyReportChangesAndDeletesNothing) {
  FixtureImage big = Dib(64, 1);
  big.Data.resize(65537, 7);
  fs::path container = folder_ / "art.ico";
  Bytes original = MakeContainer(ContainerType::Icon, {Dib(16, 32)});
  // The same image gives three reports, as the test above shows, so these values cancel at each of
  // them. The last comes after all of the new image's bytes were reported, and even then the old
  // container must stay.
  for (int cancelAt = 1; cancelAt <= 3; ++cancelAt) {
    WriteBytes(container, original);
    Source("big.ico", big);
    // Replaces the callback from SetUp with one that cancels at the given report.
    InstallProgress(cancelAt);
    EXPECT_EQ(Pack(container, {"big.ico"}, PK_PACK_MOVE_FILES), E_EABORTED) << cancelAt;
    EXPECT_EQ(ReadBytes(container), original) << cancelAt;
    EXPECT_TRUE(fs::exists(source_ / "big.ico")) << cancelAt;
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"art.ico", "source"})) << cancelAt;
  }
}

// The second removal finds the file gone, which is what the move asked for.
TEST_P(PackingTest, AFileListedTwiceIsMovedOnce) {
  for (const char* name : {"art.ico", "art.ani"}) {
    fs::path container = folder_ / name;
    // Written anew in each round because the move of the round before deleted it.
    WriteBytes(source_ / "a.cur", CursorFile(32, 4));
    EXPECT_EQ(Pack(container, {"a.cur", "a.cur"}, PK_PACK_MOVE_FILES), 0) << name;
    EXPECT_FALSE(fs::exists(source_ / "a.cur")) << name;
    // Two frames, one image: an image of the key of a packed one is dropped.
    EXPECT_EQ(Names(container).size(), fs::path(name).extension() == ".ani" ? 2u : 1u) << name;
  }
}

// Files are deleted in list order once the container is in place. The first goes, the second
// refuses with E_EOPEN, and the third is not tried although it could be deleted. All three images
// are in the container by then, so the error costs no data.
TEST_P(PackingTest, AReadOnlySourceStopsTheMoveAfterTheContainerIsReplaced) {
  fs::path container = folder_ / "art.ico";
  std::vector<std::string> files = {Source("1.ico", Dib(16, 8)), Source("2.ico", Dib(32, 8)),
                                    Source("3.ico", Dib(48, 8))};
  fs::permissions(source_ / "2.ico", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(Pack(container, files, PK_PACK_MOVE_FILES), E_EOPEN);
  EXPECT_EQ(Names(container).size(), 3u);
  EXPECT_FALSE(fs::exists(source_ / "1.ico"));
  EXPECT_TRUE(fs::exists(source_ / "2.ico"));
  EXPECT_TRUE(fs::exists(source_ / "3.ico"));
}

// The new file must both get past the read-only state of the old one and take it over. The
// permissions to compare with are read after the write bit is cleared.
TEST_P(PackingTest, AReadOnlyContainerIsReadOnlyAgain) {
  fs::path container = folder_ / "art.ico";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {Dib(16, 8)}));
  fs::permissions(container, fs::perms::owner_write, fs::perm_options::remove);
  fs::perms before = fs::status(container).permissions();
  ASSERT_EQ(Pack(container, {Source("a.ico", Dib(32, 8))}), 0);
  EXPECT_EQ(Names(container).size(), 2u);
  EXPECT_EQ(fs::status(container).permissions(), before);
}

TEST_P(PackingTest, RefusesContainersItCannotRead) {
  FixtureImage image = Dib(16, 8);
  std::string file = Source("a.ico", image);
  fs::path shortFile = folder_ / "short.ico";
  // A header and one entry take 22 bytes, so 21 is one too few. The empty file below is refused
  // likewise and is not treated as a new container.
  WriteBytes(shortFile, Bytes(21, 0));
  EXPECT_EQ(Pack(shortFile, {file}), E_EREAD);
  WriteBytes(shortFile, Bytes());
  EXPECT_EQ(Pack(shortFile, {file}), E_EREAD);
  fs::path wrong = folder_ / "wrong.ico";
  Bytes notIcon = MakeContainer(ContainerType::Icon, {image});
  // Type 3 is neither icon (1) nor cursor (2).
  notIcon[2] = 3;
  WriteBytes(wrong, notIcon);
  EXPECT_EQ(Pack(wrong, {file}), E_UNKNOWN_FORMAT);
  // There but not a file: treating it as missing would replace it.
  fs::create_directory(folder_ / "folder.ico");
  EXPECT_EQ(Pack(folder_ / "folder.ico", {file}), E_EOPEN);
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.ico"));
}

// Were the container accepted as a source, the move flag would delete the file just written. As
// the list names nothing else, nothing is left to pack.
TEST_P(PackingTest, NeverPacksTheContainerIntoItself) {
  fs::path container = source_ / "art.ico";
  Bytes original = MakeOneImageFile(ContainerType::Icon, Dib(16, 8));
  WriteBytes(container, original);
  EXPECT_EQ(Pack(container, {"art.ico"}, PK_PACK_MOVE_FILES), E_NO_FILES);
  EXPECT_EQ(ReadBytes(container), original);
}

// The directory's count is a 16-bit field, so 65535 is its limit. The added image has a key of its
// own and replaces none, which would make it number 65536.
TEST_P(PackingTest, RefusesMoreImagesThanADirectoryHolds) {
  // 65535 entries that all point at one image: the directory is full.
  FixtureImage one = Dib(1, 1);
  std::vector<FixtureImage> images(1, one);
  Bytes bytes = MakeContainer(ContainerType::Icon, images);
  size_t dirEnd = 6 + 16 * 65535;
  Bytes full(dirEnd + one.Data.size(), 0);
  IconDirHeader{0, 1, 65535}.Store(full.data());
  for (size_t i = 0; i < 65535; ++i) {
    // Copies the first 8 bytes of the entry, up to the bit count; size and offset are then stored
    // at 8 and 12. Since the entries share one image, the file stays near 1 MB.
    std::copy(bytes.begin() + 6, bytes.begin() + 14, full.begin() + 6 + 16 * i);
    StoreLe32(full.data() + 6 + 16 * i + 8, uint32_t(one.Data.size()));
    StoreLe32(full.data() + 6 + 16 * i + 12, uint32_t(dirEnd));
  }
  std::copy(one.Data.begin(), one.Data.end(), full.begin() + dirEnd);
  fs::path container = folder_ / "full.ico";
  WriteBytes(container, full);
  EXPECT_EQ(Pack(container, {Source("a.ico", Dib(32, 8))}), E_TOO_MANY_FILES);
  EXPECT_EQ(ReadBytes(container), full);
  EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"full.ico", "source"}));
}

// A packing runs between two steps of a listing. State shared between the two would show as a
// wrong or missing second entry, or as a name taken from other.ico.
TEST_P(PackingTest, LeavesAnOpenListingUndisturbed) {
  fs::path listed = folder_ / "listed.ico";
  WriteBytes(listed, MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8)}));
  OpenedArchive archive(listed, GetParam());
  ASSERT_TRUE(archive.Next());
  ASSERT_EQ(Pack(folder_ / "other.ico", {Source("a.ico", Dib(48, 8))}), 0);
  std::optional<Header> next = archive.Next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Name, "listed_32x32_8bit.ico");
}

// Whatever platform call fails, the container is its old self or its complete new self
// with its attributes, no temporary file is left, no handle stays open, and a packed
// file is deleted only when the container was replaced. Every kind of file is packed.
TEST_P(PackingTest, EveryFailingCallLeavesTheOldOrTheNewContainer) {
  FixtureImage existingImage = Dib(16, 32), added = Dib(32, 4);
  // Larger than one 65536-byte piece, so copying it takes more than one step that can fail.
  added.Data.resize(70000, 5);
  BmpRecipe bmp;
  bmp.BitCount = 8;
  FixtureImage pointer{MakeDib(24, 24, 1), CursorDirBytes(24, 24, 3, 4)};
  std::vector<std::string> list = {"added.ico", "image.png", "image.bmp", "pointers.cur"};
  auto writeSources = [&] {
    Source("added.ico", added);
    WriteBytes(source_ / "image.png", Png(48, 1).Data);
    WriteBytes(source_ / "image.bmp", MakeBmp(bmp));
    WriteBytes(source_ / "pointers.cur", MakeContainer(ContainerType::Cursor, {pointer, Dib(16, 8)}));
  };
  Bytes original = MakeContainer(ContainerType::Icon, {existingImage});
  fs::path container = folder_ / "art.ico";
  // A file that cannot be read is passed over: the container of every part of the list.
  std::map<Bytes, unsigned> packedOf;
  for (unsigned part = 1; part < 1u << list.size(); ++part) {
    std::vector<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
      if ((part >> i & 1) != 0) names.push_back(list[i]);
    }
    WriteBytes(container, original);
    writeSources();
    ASSERT_EQ(Pack(container, names), 0);
    packedOf[ReadBytes(container)] = part;
  }
  SweepFaults([&](FaultRun& run) {
    WriteBytes(container, original);
    fs::permissions(container, fs::perms::owner_write, fs::perm_options::remove);
    fs::perms before = fs::status(container).permissions();
    writeSources();
    // Only the packing runs inside Armed; the set-up before it and the checks after it stay
    // outside.
    int result = run.Armed([&] { return Pack(container, list, PK_PACK_MOVE_FILES); });
    Bytes now = ReadBytes(container);
    unsigned gone = 0;
    // Uses the same bits as packedOf, so the deleted files can be compared directly with the
    // packed ones.
    for (size_t i = 0; i < list.size(); ++i) gone |= fs::exists(source_ / list[i]) ? 0 : 1u << i;
    if (now == original) {
      EXPECT_NE(result, 0);
      EXPECT_EQ(gone, 0u);
    } else {
      auto found = packedOf.find(now);
      ASSERT_NE(found, packedOf.end()) << "neither the old container nor a new one";
      // Once the container is new, the one error allowed is E_EOPEN, as when a source cannot be
      // deleted.
      EXPECT_TRUE(result == 0 || result == E_EOPEN) << result;
      if (result == 0) {
        // Success means that exactly the packed files are gone. This needs a list whose files
        // share no key, since a file with an image left out would stay.
        EXPECT_EQ(gone, found->second);
      }
      EXPECT_EQ(gone & ~found->second, 0u) << "a file that was not packed is gone";
    }
    // The new file takes them into the move, so no single refusal can lose them.
    EXPECT_EQ(fs::status(container).permissions(), before);
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"art.ico", "source"}));
    // Makes the container writable again so that the next run can write the original over it.
    fs::permissions(container, fs::perms::owner_write, fs::perm_options::add);
  });
}

// A file that holds a damaged image is passed over whole, by either kind of container:
// with the move flag it stays, while a sound file listed after it is packed and moved.
struct DamagedSource {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Name;
  const char* FileName;
  // A function rather than the bytes, so that the file is built when its test runs and not when
  // the parameters are registered.
  std::function<Bytes()> Make;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the
// struct's raw bytes.
void PrintTo(const DamagedSource& c, std::ostream* os) { *os << c.Name; }

// Starts from the chunks of a sound 16-pixel PNG and lets the caller spoil one thing, so the case
// fails for that reason alone. Chunk 1 is the palette for colour type 3 and the image data for
// type 6.
Bytes PngOfChunks(std::function<void(std::vector<PngChunk>&)> change, uint8_t colorType = 6) {
  std::vector<PngChunk> chunks = SoundPngChunks(16, 16, colorType);
  change(chunks);
  return PngStream(chunks);
}
// A sound image first: the damaged one takes it along.
Bytes FileOf(ContainerType type, Bytes damaged) {
  FixtureImage sound = Dib(16, 8);
  if (type == ContainerType::Cursor) sound.DirBytes = CursorDirBytes(16, 16, 1, 1);
  // The damaged image borrows the sound one's directory bytes, whatever its real size, so the
  // damage lies in the image data.
  return MakeContainer(type, {sound, {std::move(damaged), sound.DirBytes}});
}

class DamagedSourceTest : public ::testing::TestWithParam<DamagedSource> {};

// The damaged file is packed alone first, which must create nothing. Then a sound cursor follows
// it in the list, which must be packed and moved as if the damaged file were not there.
TEST_P(DamagedSourceTest, IsPassedOverWholeAndKept) {
  const DamagedSource& c = GetParam();
  TempFolder folder;
  fs::path source = folder / "source";
  fs::create_directory(source);
  Bytes damaged = c.Make();
  for (const char* name : {"art.ico", "art.ani"}) {
    fs::path container = folder / name;
    WriteBytes(source / c.FileName, damaged);
    WriteBytes(source / "sound.cur", CursorFile(32, 4));
    EXPECT_EQ(PackCall(container, source, {c.FileName}, PK_PACK_MOVE_FILES, TextKind::Wide)(), E_NO_FILES) << name;
    EXPECT_FALSE(fs::exists(container)) << name;
    ASSERT_EQ(PackCall(container, source, {c.FileName, "sound.cur"}, PK_PACK_MOVE_FILES, TextKind::Wide)(), 0) << name;
    EXPECT_EQ(ReadBytes(source / c.FileName), damaged) << name;
    EXPECT_FALSE(fs::exists(source / "sound.cur")) << name;
    // One entry, not two: the sound image inside a damaged icon or cursor file must not slip in.
    EXPECT_EQ(ListEntries(container).value_or(std::vector<Header>{}).size(), 1u) << name;
  }
}

// PNG row filters run from 0 to 4, so 7 and 9 are invalid; inflated byte 48 * 4 + 1 is the filter
// of the second row. The bit count lies at offset 14 of a DIB header and, after the 14-byte file
// header, at 28 of a BMP. Cutting 32 * 4 + 1 bytes removes the whole mask and one byte of the
// pixels.
INSTANTIATE_TEST_SUITE_P(
    Sources, DamagedSourceTest,
    ::testing::Values(
        DamagedSource{"PngFilterType7", "a.png",
                      [] { return PngStream(WithInflatedByte(SoundPngChunks(16, 16, 6), 0, 7)); }},
        DamagedSource{"PngPaletteMissing", "a.png",
                      [] { return PngOfChunks([](auto& c) { c.erase(c.begin() + 1); }, 3); }},
        DamagedSource{"PngWithoutIend", "a.png", [] { return PngOfChunks([](auto& c) { c.pop_back(); }); }},
        DamagedSource{"PngDeflateBroken", "a.png", [] { return PngOfChunks([](auto& c) { c[1].Data[0] ^= 1; }); }},
        DamagedSource{"IconDibBitCount33", "a.ico",
                      [] { return FileOf(ContainerType::Icon, PatchedBytes(MakeDib(32, 32, 8), 14, {33})); }},
        DamagedSource{"IconDibShort", "a.ico",
                      [] { return FileOf(ContainerType::Icon, WithoutLastBytes(MakeDib(32, 32, 24), 32 * 4 + 1)); }},
        DamagedSource{"CursorPngFilterType7", "a.cur",
                      [] {
                        return FileOf(ContainerType::Cursor,
                                      PngStream(WithInflatedByte(SoundPngChunks(48, 48, 6), 48 * 4 + 1, 9)));
                      }},
        DamagedSource{"BmpBitCount33", "a.bmp", [] { return PatchedBytes(MakeBmp(Bmp(8, 8, 24)), 28, {33}); }},
        DamagedSource{"BmpRowsPastEnd", "a.bmp", [] { return WithoutLastBytes(MakeBmp(Bmp(8, 8, 24)), 1); }}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Kinds, PackingTest, ::testing::Values(TextKind::Narrow, TextKind::Wide),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
}  // namespace zeb::test
