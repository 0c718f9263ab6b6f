// The file systems users have: links, other owners, pipes, full disks, empty
// containers, the umask; on Windows, what a replaced container keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "container/icon_format.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using wcx::E_ECREATE;
using wcx::E_EOPEN;
using wcx::E_EWRITE;
using wcx::E_NO_FILES;
using wcx::PK_EXTRACT;
using wcx::PK_PACK_SAVE_PATHS;

FixtureImage Dib(uint32_t side, uint16_t bits, size_t bytes = 0) {
  FixtureImage image{MakeDib(side, side, bits), IconDirBytes(side, side, bits)};
  if (bytes > image.Data.size()) image.Data.resize(bytes, 0x5A);
  return image;
}

int CanHandle(const fs::path& path) {
  std::string name = NarrowPath(path);
  return CanYouHandleThisFile(name.data());
}

enum class Op { Delete, Pack };
const char* OpName(Op op) { return op == Op::Delete ? "delete" : "pack"; }

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallProgress();
    for (const char* sub : {"real", "source", "plain"}) fs::create_directory(folder_ / sub);
    WriteBytes(source_ / "add.ico", MakeOneImageFile(ContainerType::Icon, Dib(48, 8)));
  }

  static Bytes Original(ContainerType type = ContainerType::Icon) {
    return MakeContainer(type, {Dib(16, 4), Dib(32, 8)});
  }

  // Deletes the first image, or packs add.ico, as the host names the container.
  int Run(Op op, const fs::path& path, const std::vector<std::string>& files = {"add.ico"}) {
    if (op == Op::Delete) return DeleteCall(path, {path.stem().string() + "_16x16_4bit.ico"}, TextKind::Wide)();
    return PackCall(path, source_, files, PK_PACK_SAVE_PATHS, TextKind::Wide)();
  }

  // What the operation leaves in a plain file of that name.
  Bytes Expected(Op op, const fs::path& path, std::optional<Bytes> before = Original()) {
    fs::path plain = folder_ / "plain" / path.filename();
    fs::remove(plain);
    if (before) WriteBytes(plain, *before);
    EXPECT_EQ(Run(op, plain), 0);
    return ReadBytes(plain);
  }

  // The names in the folder, which must hold no temporary file.
  std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_;
  fs::path source_ = folder_ / "source";
};

// The empty container a deletion leaves opens with no entries, is recognised by its
// bytes and takes images again, of its own type.
TEST_F(FileSystemTest, AnEmptyContainerOpensIsRecognisedAndTakesImages) {
  WriteBytes(source_ / "add.cur", MakeOneImageFile(ContainerType::Cursor, Dib(48, 8)));
  for (ContainerType type : {ContainerType::Icon, ContainerType::Cursor}) {
    for (size_t images : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(images) + (type == ContainerType::Cursor ? " cursor" : " icon"));
      fs::path path = folder_ / (type == ContainerType::Cursor ? "e.cur" : "e.ico");
      WriteBytes(path, MakeContainer(type, std::vector<FixtureImage>(images, Dib(16, 4))));
      ASSERT_EQ(DeleteCall(path, {"*.*"}, TextKind::Wide)(), 0);
      OpenedArchive archive(path, TextKind::Wide);
      EXPECT_EQ(archive.OpenResult(), 0);
      EXPECT_FALSE(archive.Next());
      archive.Close();
      EXPECT_NE(CanHandle(path), 0);
      ASSERT_EQ(PackCall(path, source_, {"add.cur"}, PK_PACK_SAVE_PATHS, TextKind::Wide)(), 0);
      EXPECT_EQ(ReadBytes(path)[2], uint8_t(type));
      EXPECT_EQ(ListEntries(path)->size(), 1u);
    }
  }
}

#ifdef _WIN32
// The replace keeps what Windows keeps for a new version of a file: its creation time
// and attributes among them.
TEST_F(FileSystemTest, AnEditedContainerKeepsItsCreationTimeAndAttributes) {
  for (Op op : {Op::Delete, Op::Pack}) {
    SCOPED_TRACE(OpName(op));
    fs::path path = folder_ / "kept.ico";
    WriteBytes(path, Original());
    WideString name = WidePath(path);
    HANDLE file = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME created{0x12345670u, 0x01C00000u};  // in 2001
    ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
    CloseHandle(file);
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &before));
    // Wine on Linux file systems keeps no creation time of its own: it shows the birth
    // time, which no call sets, and a new version is born new.
    bool keepsCreation = CompareFileTime(&before.ftCreationTime, &created) == 0;

    Bytes expected = Expected(op, path);
    ASSERT_EQ(Run(op, path), 0);
    EXPECT_EQ(ReadBytes(path), expected);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data));
    if (keepsCreation) {
      EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &created), 0);
    } else {
      std::printf("this system sets no creation time; its survival is not checked\n");
    }
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(path);
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"plain", "real", "source"}));
  }
}
#else

fs::perms Mode(const fs::path& path) { return fs::status(path).permissions(); }

// Relative, absolute and chained links: the edit lands in the final target, which keeps
// its mode, and every link stays the link it was.
TEST_F(FileSystemTest, EditsThroughLinksReplaceTheTargetAndKeepTheLinks) {
  std::string absolute = (folder_ / "real" / "t.ico").string();
  struct LinkCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string> > Links;  // the name given first
  };
  const LinkCase cases[] = {
      {"relative", {{"link.ico", "real/t.ico"}}},
      {"absolute", {{"link.ico", absolute}}},
      {"chain", {{"link2.ico", "link1.ico"}, {"link1.ico", "real/t.ico"}}},
  };
  for (const LinkCase& c : cases) {
    for (Op op : {Op::Delete, Op::Pack}) {
      for (fs::perms mode : {fs::perms(0400), fs::perms(0600), fs::perms(0755)}) {
        SCOPED_TRACE(std::string(c.Name) + " " + OpName(op) + " " + std::to_string(int(mode)));
        fs::path target = folder_ / "real" / "t.ico";
        WriteBytes(target, Original());
        fs::permissions(target, mode);
        for (const auto& [link, to] : c.Links) fs::create_symlink(to, folder_ / link);
        fs::path given = folder_ / c.Links[0].first;
        Bytes expected = Expected(op, given);

        ASSERT_EQ(Run(op, given), 0);
        EXPECT_EQ(ReadBytes(target), expected);
        EXPECT_EQ(Mode(target), mode);
        for (const auto& [link, to] : c.Links) {
          EXPECT_TRUE(fs::is_symlink(folder_ / link)) << link;
          EXPECT_EQ(fs::read_symlink(folder_ / link), to) << link;
        }
        EXPECT_EQ(Names(folder_ / "real"), std::vector<std::string>{"t.ico"});
        EXPECT_NE(CanHandle(given), 0);
        for (const auto& link : c.Links) fs::remove(folder_ / link.first);
        fs::remove(target);
      }
    }
  }
}

// A dangling link: nothing to delete from; packing makes the container where it points,
// when that folder exists.
TEST_F(FileSystemTest, ADanglingLinkIsRefusedByDeletionAndCreatedByPacking) {
  fs::path link = folder_ / "gone.ico";
  fs::create_symlink("real/new.ico", link);
  EXPECT_EQ(Run(Op::Delete, link), E_EOPEN);
  EXPECT_FALSE(fs::exists(folder_ / "real" / "new.ico"));
  Bytes expected = Expected(Op::Pack, link, std::nullopt);
  ASSERT_EQ(Run(Op::Pack, link), 0);
  EXPECT_EQ(ReadBytes(folder_ / "real" / "new.ico"), expected);
  EXPECT_EQ(fs::read_symlink(link), "real/new.ico");

  fs::path nowhere = folder_ / "nowhere.ico";
  fs::create_symlink("missing/new.ico", nowhere);
  EXPECT_NE(Run(Op::Pack, nowhere), 0);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  EXPECT_TRUE(fs::is_symlink(nowhere));
}

// An extraction target that is a link gets the image in the file it points at, which
// keeps its mode; other names of a rewritten container keep the old content.
TEST_F(FileSystemTest, ExtractionWritesThroughALinkAndHardLinksKeepTheOldContent) {
  fs::path container = folder_ / "icons.ico";
  WriteBytes(container, Original());
  fs::path old = folder_ / "real" / "old.ico";
  WriteBytes(old, {'o', 'l', 'd'});
  fs::permissions(old, fs::perms(0640));
  fs::path link = folder_ / "out.ico";
  fs::create_symlink("real/old.ico", link);
  {
    OpenedArchive archive(container, TextKind::Wide);
    ASSERT_TRUE(archive.Next());
    ASSERT_EQ(archive.Process(PK_EXTRACT, link), 0);
  }
  EXPECT_EQ(ReadBytes(old), MakeOneImageFile(ContainerType::Icon, Dib(16, 4)));
  EXPECT_EQ(Mode(old), fs::perms(0640));
  EXPECT_EQ(fs::read_symlink(link), "real/old.ico");

  fs::path other = folder_ / "other.ico";
  fs::create_hard_link(container, other);
  Bytes expected = Expected(Op::Delete, container);
  ASSERT_EQ(Run(Op::Delete, container), 0);
  EXPECT_EQ(ReadBytes(container), expected);
  EXPECT_EQ(ReadBytes(other), Original());
}

// As root: a container of another owner and group stays theirs, with its mode, and so
// does a file an extraction replaces.
TEST_F(FileSystemTest, AnotherOwnersFilesStayTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another owner";
  const uid_t uid = 65534;
  const gid_t gid = 100;
  auto owner = [](const fs::path& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return std::make_pair(st.st_uid, st.st_gid);
  };
  fs::path path = folder_ / "theirs.ico";
  for (Op op : {Op::Delete, Op::Pack}) {
    SCOPED_TRACE(OpName(op));
    WriteBytes(path, Original());
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
    fs::permissions(path, fs::perms(0664));
    ASSERT_EQ(Run(op, path), 0);
    EXPECT_EQ(owner(path), std::make_pair(uid, gid));
    EXPECT_EQ(Mode(path), fs::perms(0664));
  }
  fs::path out = folder_ / "out.ico";
  WriteBytes(out, {'o', 'l', 'd'});
  ASSERT_EQ(chown(out.c_str(), uid, gid), 0);
  OpenedArchive archive(path, TextKind::Wide);
  ASSERT_TRUE(archive.Next());
  ASSERT_EQ(archive.Process(PK_EXTRACT, out), 0);
  EXPECT_EQ(owner(out), std::make_pair(uid, gid));
}

// A member of a shared group edits the group's file in a folder without setgid: the
// owner can't be given, but the group can, and keeps its write access.
TEST_F(FileSystemTest, AGroupMemberLeavesTheGroupItsFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const uid_t user = 65534;
  const gid_t group = 100;
  fs::path shared = folder_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chown(shared.c_str(), user, user), 0);
  fs::path path = shared / "group.ico";
  WriteBytes(path, Original());
  ASSERT_EQ(chown(path.c_str(), 0, group), 0);
  fs::permissions(path, fs::perms(0664));
  Bytes expected = Expected(Op::Delete, path);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    gid_t groups[] = {group};
    bool dropped = setgroups(1, groups) == 0 && setgid(user) == 0 && setuid(user) == 0;
    _exit(!dropped ? 2 : Run(Op::Delete, path) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(fs::perms(st.st_mode & 07777), fs::perms(0664));
}

// Pipes, devices and folders are refused at once, whichever call meets them.
TEST_F(FileSystemTest, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  fs::path pipe = folder_ / "real" / "pipe.ico";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((source_ / "pipe.ico").c_str(), 0644), 0);
  fs::path container = folder_ / "icons.ico";
  WriteBytes(container, Original());
  OpenedArchive archive(container, TextKind::Wide);
  ASSERT_TRUE(archive.Next());

  struct Call {
    const char* What;
    std::function<int()> Run;
    int Expected;
  };
  const Call calls[] = {
      {"open", [&] { return OpenedArchive(pipe, TextKind::Wide).OpenResult(); }, E_EOPEN},
      {"by-content test", [&] { return CanHandle(pipe); }, 0},
      {"delete", [&] { return Run(Op::Delete, pipe); }, E_EOPEN},
      {"pack into", [&] { return Run(Op::Pack, pipe); }, E_EOPEN},
      {"pack a pipe", [&] { return Run(Op::Pack, folder_ / "new.ico", {"pipe.ico"}); }, E_NO_FILES},
      {"extract onto a pipe", [&] { return archive.Process(PK_EXTRACT, pipe); }, E_ECREATE},
      {"extract onto a folder", [&] { return archive.Process(PK_EXTRACT, folder_ / "real"); }, E_ECREATE},
      {"extract onto a device", [&] { return archive.Process(PK_EXTRACT, "/dev/null"); }, E_ECREATE},
  };
  alarm(10);  // a call that blocks ends the suite rather than hanging it
  for (const Call& call : calls) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call.Run(), call.Expected) << call.What;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << call.What;
  }
  alarm(0);
  ASSERT_EQ(Run(Op::Pack, folder_ / "new.ico", {"pipe.ico", "add.ico"}), 0);
  EXPECT_EQ(ListEntries(folder_ / "new.ico")->size(), 1u);
}

// A full disk: every call gives E_EWRITE and leaves the old files as they were, with no
// temporary file.
TEST_F(FileSystemTest, AFullDiskIsAWriteErrorAndChangesNothing) {
  fs::path small = folder_ / "small";
  fs::create_directory(small);
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  struct Unmount {
    fs::path At;
    ~Unmount() { umount(At.c_str()); }
  } unmount{small};

  // Two images of 100 KB: about 50 KB stay free.
  Bytes original = MakeContainer(ContainerType::Icon, {Dib(16, 4, 100000), Dib(32, 8, 100000)});
  fs::path path = small / "full.ico";
  WriteBytes(path, original);
  fs::path old = small / "old.ico";
  WriteBytes(old, {'o', 'l', 'd'});
  WriteBytes(source_ / "big.ico", MakeOneImageFile(ContainerType::Icon, Dib(48, 8, 60000)));

  EXPECT_EQ(Run(Op::Delete, path), E_EWRITE);
  EXPECT_EQ(Run(Op::Pack, path, {"big.ico"}), E_EWRITE);
  {
    OpenedArchive archive(path, TextKind::Wide);
    ASSERT_TRUE(archive.Next());
    EXPECT_EQ(archive.Process(PK_EXTRACT, old), E_EWRITE);
  }
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(ReadBytes(old), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Names(small), (std::vector<std::string>{"full.ico", "old.ico"}));
}

// A new container and a new extracted file get the mode any new file gets.
TEST_F(FileSystemTest, NewFilesHonourTheUmask) {
  mode_t saved = umask(077);
  fs::path path = folder_ / "new.ico";
  int packed = Run(Op::Pack, path);
  int extracted = -1;
  {
    OpenedArchive archive(path, TextKind::Wide);
    if (archive.Next()) extracted = archive.Process(PK_EXTRACT, folder_ / "out.ico");
  }
  umask(saved);
  ASSERT_EQ(packed, 0);
  ASSERT_EQ(extracted, 0);
  EXPECT_EQ(Mode(path), fs::perms(0600));
  EXPECT_EQ(Mode(folder_ / "out.ico"), fs::perms(0600));
}
#endif

}  // namespace
}  // namespace zeb::test
