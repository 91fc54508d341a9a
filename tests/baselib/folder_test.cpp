// Folder listing and removal on a fake drive: order, masks, attributes, failures, links.
#include <gtest/gtest.h>

#include <string>

#include "baselib/drive_fixture.hpp"
#include "baselib/ourio.hpp"
#include "platform/cp1251.hpp"

namespace qor::baselib {
namespace {

using qor::operator""_cp;
using namespace std::string_literals;
using testing::ScopedCwd;

// D:\T holds a.txt, B.DAT, файл.txt, A\b.txt, A\B\c.txt and the empty folder sub.
class FolderTest : public testing::DriveTest {
 protected:
  void SetUp() override {
    MakeFile("T/a.txt");
    MakeFile("T/B.DAT");
    MakeFile("T/файл.txt");
    MakeFile("T/A/b.txt");
    MakeFile("T/A/B/c.txt");
    MakeDir("T/sub");
  }
};

TEST_F(FolderTest, GetDirListIsDepthFirstPreOrderAndAppends) {
  StringList list{"kept"};
  GetDirList("D:\\T\\", list);
  const StringList expected = {"kept", "D:\\T\\", "D:\\T\\A\\", "D:\\T\\A\\B\\", "D:\\T\\sub\\"};
  EXPECT_EQ(list, expected);

  StringList missing;
  GetDirList("D:\\nothing\\", missing);
  EXPECT_EQ(missing, StringList{"D:\\nothing\\"});
}

TEST_F(FolderTest, GetFileListWalksTheTreeInOrder) {
  MakeReadOnly("T/A/b.txt");  // read-only files are plain files too
  StringList list{"old"};
  EXPECT_EQ(GetFileList("D:\\T\\", "*.*", list, false), 5);
  const StringList all = {"D:\\T\\a.txt", "D:\\T\\B.DAT", "D:\\T\\"s + "файл.txt"_cp.str(),
                          "D:\\T\\A\\b.txt", "D:\\T\\A\\B\\c.txt"};
  EXPECT_EQ(list, all);

  StringList txt{"old"};
  EXPECT_EQ(GetFileList("D:\\T\\", "*.TXT", txt, true), 4);  // masks ignore letter case
  const StringList appended = {"old", "D:\\T\\a.txt", "D:\\T\\"s + "файл.txt"_cp.str(),
                               "D:\\T\\A\\b.txt", "D:\\T\\A\\B\\c.txt"};
  EXPECT_EQ(txt, appended);

  StringList none{"old"};
  EXPECT_EQ(GetFileList("D:\\nothing\\", "*.*", none, false), 0);
  EXPECT_TRUE(none.empty());
}

TEST_F(FolderTest, FlatListers) {
  StringList dirs{"old"};
  EXPECT_EQ(flGetListDir("D:\\T\\", "*.*", dirs), 2);
  EXPECT_EQ(dirs, (StringList{"A", "sub"}));  // as stored, without "." and ".."

  StringList files{"old"};
  EXPECT_EQ(flGetListFile("D:\\T\\", "*.*", files), 3);
  EXPECT_EQ(files, (StringList{"A.TXT", "B.DAT", "ФАЙЛ.TXT"_cp.str()}));

  EXPECT_EQ(flGetListFile("D:\\T\\", "*.dat", files), 1);
  EXPECT_EQ(files, StringList{"B.DAT"});
  EXPECT_EQ(flGetListDir("D:\\nothing\\", "*.*", dirs), 0);
  EXPECT_TRUE(dirs.empty());
}

TEST_F(FolderTest, DeleteFolderRemovesTheWholeTree) {
  EXPECT_EQ(DeleteFolder("D:\\T"), 0);
  EXPECT_FALSE(Exists("T"));

  MakeDir("E");
  EXPECT_EQ(DeleteFolder("D:\\E\\"), 0);  // empty folder, trailing backslash
  EXPECT_FALSE(Exists("E"));

  EXPECT_EQ(DeleteFolder("D:\\E"), 1);  // missing: its own removal fails
}

TEST_F(FolderTest, DeleteFolderCountsWhatStays) {
  MakeReadOnly("T/A/B/c.txt");
  // The file, then B, A and T, which are not empty.
  EXPECT_EQ(DeleteFolder("D:\\T\\"), 4);
  EXPECT_TRUE(Exists("T/A/B/c.txt"));
  EXPECT_FALSE(Exists("T/a.txt"));
  EXPECT_FALSE(Exists("T/A/b.txt"));
  EXPECT_FALSE(Exists("T/sub"));
}

TEST_F(FolderTest, DeleteFolderWithAnEmptyPathRemovesNothing) {
  ScopedCwd cwd(Host("T"));
  EXPECT_EQ(DeleteFolder(""), 1);
  EXPECT_TRUE(Exists("T/a.txt"));
  EXPECT_TRUE(Exists("T/A/B/c.txt"));
}

// Outside D:\T: a folder with a file and a subfolder, and a single file.
class LinkTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    MakeFile("O/keep.txt", "keep");
    MakeFile("O/deep/keep2.txt", "keep");
    MakeFile("lone.txt", "keep");
  }
  void ExpectOutsideIntact() {
    EXPECT_TRUE(Exists("O/keep.txt"));
    EXPECT_TRUE(Exists("O/deep/keep2.txt"));
    EXPECT_TRUE(Exists("lone.txt"));
  }
};

TEST_F(LinkTest, TreeListersDoNotWalkIntoLinkedFolders) {
  MakeLink("T/A/out", Host("O"));
  MakeLink("T/loop", Host("T"));  // would recurse for ever if followed
  StringList tree;
  GetDirList("D:\\T\\", tree);
  EXPECT_EQ(tree, (StringList{"D:\\T\\", "D:\\T\\A\\", "D:\\T\\A\\B\\", "D:\\T\\sub\\"}));
  StringList files;
  EXPECT_EQ(GetFileList("D:\\T\\", "keep*.*", files, false), 0);

  StringList flat;  // one level: the link is reported as the search gives it
  EXPECT_EQ(flGetListDir("D:\\T\\", "*.*", flat), 3);
  EXPECT_EQ(flat, (StringList{"A", "loop", "sub"}));
}

TEST_F(LinkTest, DeleteFolderRemovesLinksAndLeavesTheirTargets) {
  MakeLink("T/A/out", Host("O"));
  MakeLink("T/loop", Host("T"));
  MakeLink("T/A/B/file-link.txt", Host("lone.txt"));
  MakeLink("T/dangling", Host("gone"));
  EXPECT_EQ(DeleteFolder("D:\\T\\"), 0);
  EXPECT_FALSE(Exists("T"));
  ExpectOutsideIntact();
}

TEST_F(LinkTest, AFolderThatIsItselfALinkIsRemovedAsALink) {
  // A link planted where the folder is expected, as a stranger could in a drive's root.
  MakeLink("planted", Host("O"));
  EXPECT_EQ(DeleteFolder("D:\\planted\\"), 0);
  EXPECT_FALSE(Exists("planted"));
  MakeLink("planted", Host("O"));
  EXPECT_EQ(DeleteFolder("D:\\planted"), 0);
  EXPECT_FALSE(Exists("planted"));
  MakeLink("planted-file", Host("lone.txt"));
  EXPECT_EQ(DeleteFolder("D:\\planted-file"), 0);
  EXPECT_FALSE(Exists("planted-file"));
  ExpectOutsideIntact();
}

}  // namespace
}  // namespace qor::baselib
