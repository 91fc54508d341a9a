// Path records and fl path functions: parsing, accessors, element replacement, limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "baselib/bspath.hpp"
#include "baselib/flpath.hpp"

namespace qor::baselib {
namespace {

struct ParseCase {
  std::string path;
  int n, d, v, e;
  bool point, drv;
  int err;  // error number, 0 when the path is within the limits
};

TEST(PathParser, ElementLengths) {
  const ParseCase cases[] = {
      {"C:\\dir\\name.ext", 4, 5, 1, 3, true, true, 0},
      {"name.ext", 4, 0, 0, 3, true, false, 0},
      {"C:name", 4, 0, 1, 0, false, true, 0},
      {"dir\\", 0, 4, 0, 0, false, false, 0},
      {"file.", 4, 0, 0, 0, true, false, 0},
      {"a.b.c", 3, 0, 0, 1, true, false, 0},
      {"C:", 0, 0, 1, 0, false, true, 0},
      {"\\\\srv\\share\\f.txt", 1, 12, 0, 3, true, false, 0},
      {"", 0, 0, 0, 0, false, false, 0},
      {".ext", 0, 0, 0, 3, true, false, 0},
      {"C:\\", 0, 1, 1, 0, false, true, 0},
      {"dir.x\\name", 4, 6, 0, 0, false, false, 0},  // a dot in the directory stays there
      {"AB:\\x.y", 1, 1, 2, 1, true, true, 0},
      {"a\\b:c\\d", 1, 2, 3, 0, false, true, 0},  // the first colon ends the drive
      {"C:x.y:z", 1, 0, 5, 0, false, true, 0},    // a colon after the dot: no extension
      {"n." + std::string(15, 'e'), 1, 0, 0, 15, true, false, 0},
      {"n." + std::string(16, 'e'), 1, 0, 0, 0, true, false, kPathErrLongExt},
      {std::string(255, 'n'), 255, 0, 0, 0, false, false, 0},
      {std::string(256, 'n'), 255, 0, 0, 0, false, false, kPathErrLongElement},
      {"C:\\" + std::string(255, 'd') + "\\x", 1, 255, 1, 0, false, true, kPathErrLongElement},
  };
  for (const ParseCase& c : cases) {
    const SD_Path p = fstParserPath(c.path);
    EXPECT_EQ(p.RlnName(), c.n) << c.path;
    EXPECT_EQ(p.RlnDir(), c.d) << c.path;
    EXPECT_EQ(p.RlnDrv(), c.v) << c.path;
    EXPECT_EQ(p.RIsPoint(), c.point) << c.path;
    EXPECT_EQ(p.RIsDrv(), c.drv) << c.path;
    EXPECT_EQ(p.RIsErr(), c.err != 0) << c.path;
    EXPECT_EQ(p.RNErr(), c.err) << c.path;
    if (c.err == 0) {
      EXPECT_EQ(p.RlnExt(), c.e) << c.path;
      EXPECT_EQ(p.RLen(), static_cast<int>(c.path.size())) << c.path;
    } else {
      EXPECT_EQ(p.RLen(), 0) << c.path;
    }
  }
}

TEST(PathParser, LengthArgumentAndNullPath) {
  const char* text = "C:\\dir\\name.ext";
  const SD_Path p = fstParserPath(text, 6);  // "C:\dir"
  EXPECT_EQ(p.RlnName(), 3);
  EXPECT_EQ(p.RlnDir(), 1);
  EXPECT_EQ(p.RlnDrv(), 1);
  const SD_Path z = fstParserPath(text, 0);
  EXPECT_EQ(z.RLen(), 15);
  const SD_Path empty = fstParserPath(nullptr, 0);
  std::uint8_t bytes[4];
  std::memcpy(bytes, &empty, 4);
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
}

TEST(PathParser, AccessorsAndErrorNumber) {
  SD_Path p = fstParserPath("C:\\dir\\name.ext");
  std::uint8_t bytes[4];
  std::memcpy(bytes, &p, 4);
  EXPECT_EQ(bytes[0], 4);     // n
  EXPECT_EQ(bytes[1], 5);     // d
  EXPECT_EQ(bytes[2], 1);     // v
  EXPECT_EQ(bytes[3], 0x33);  // e 3, IsPoint, IsDrv
  EXPECT_EQ(p.RlnNmEx(), 8);
  EXPECT_EQ(p.RlnDrvDir(), 7);
  EXPECT_EQ(p.RofDrv(), 0);
  EXPECT_EQ(p.RofDir(), 2);
  EXPECT_EQ(p.RofName(), 7);
  EXPECT_EQ(p.RofExt(), 12);

  p.WNErr(17);  // modulo 16
  EXPECT_TRUE(p.RIsErr());
  EXPECT_EQ(p.RNErr(), 1);
  EXPECT_EQ(p.RlnNmEx(), 0);
  EXPECT_EQ(p.RlnDrvDir(), 0);
  EXPECT_EQ(p.RLen(), 0);
  EXPECT_EQ(p.RofDir(), 0);
  EXPECT_EQ(p.RofName(), 0);
  EXPECT_EQ(p.RofExt(), 0);
  EXPECT_EQ(p.RlnName(), 4);  // unstarred accessors keep answering
  EXPECT_TRUE(p.RIsDrv());

  p.WNErr(0);  // clears IsErr only: bits 0-3 keep the error number
  EXPECT_FALSE(p.RIsErr());
  EXPECT_EQ(p.RNErr(), 0);
  EXPECT_EQ(p.RlnExt(), 1);
}

TEST(SPathValue, AssignmentFromTexts) {
  SPath p;
  EXPECT_EQ(p.Text(), "");
  EXPECT_EQ(p.RLen(), 0);

  p = "name.";
  EXPECT_EQ(p.Text(), "name");
  EXPECT_FALSE(p.RIsPoint());
  EXPECT_EQ(p.RlnName(), 4);
  EXPECT_EQ(p.RLen(), 4);

  p = "C:\\a\\b.old";
  EXPECT_EQ(p.RlnDrv(), 2);
  EXPECT_EQ(p.RlnDir(), 3);
  EXPECT_EQ(p.RlnName(), 1);
  EXPECT_EQ(p.RlnExt(), 4);
  EXPECT_EQ(p.RofExt(), 6);  // the dot
  EXPECT_EQ(p.RofName(), 5);

  // Cut to 260 characters; nothing written beyond.
  const std::string longPath = "C:\\dir\\" + std::string(400, 'x');
  p = longPath.c_str();
  EXPECT_EQ(p.Text(), std::string_view(longPath).substr(0, 260));
  EXPECT_EQ(p.Path[260], '\0');
  p = std::string_view(longPath);
  EXPECT_EQ(p.Text().size(), 260u);

  const SPath copy = p;
  EXPECT_EQ(copy.Text(), p.Text());
  SPath other;
  other = &copy;
  EXPECT_EQ(other.Text(), copy.Text());
  other = static_cast<const SPath*>(nullptr);
  EXPECT_EQ(other.Text(), "");
  p = static_cast<const char*>(nullptr);
  EXPECT_EQ(p.Text(), "");
  p = "x";
  p.Clear();
  EXPECT_EQ(p.Text(), "");
  EXPECT_EQ(p.RlnName(), 0);
}

TEST(SPathValue, ElementsOfAPath) {
  SPath p;
  p = "C:\\dir\\name.ext";
  const struct {
    ETypeElmnSPath element;
    const char* text;
  } cases[] = {
      {etsDrv, "C:"},   {etsDir, "\\dir\\"},      {etsDrvDir, "C:\\dir\\"},       {etsName, "name"},
      {etsExt, ".ext"}, {etsNameExt, "name.ext"}, {etsPath, "C:\\dir\\name.ext"},
  };
  for (const auto& c : cases) {
    char buffer[kPathBufferSize];
    std::memset(buffer, '#', sizeof buffer);
    const int n = p.GetElmnSPath(c.element, buffer, sizeof buffer);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text))) << c.text;
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(p.GetElmnSPath(c.element), c.text);
    EXPECT_EQ(p.GetElmnSPath(c.element, nullptr, 0), n);  // length only
  }
  char small[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(p.GetName(small, sizeof small), 4);  // "name" needs 5 bytes
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(small[1], '#');
  char exact[5];
  EXPECT_EQ(p.GetName(exact, sizeof exact), 4);
  EXPECT_STREQ(exact, "name");
  char ext[8];
  EXPECT_EQ(p.GetExt(ext, sizeof ext, true), 4);
  EXPECT_STREQ(ext, ".ext");

  p = ("C:\\a\\b." + std::string(16, 'e')).c_str();  // beyond the limits: no elements
  EXPECT_TRUE(p.RIsErr());
  EXPECT_EQ(p.GetElmnSPath(etsPath), "");
  EXPECT_EQ(p.GetDrv(nullptr, 0), 0);
}

TEST(SPathValue, ReplacedParseBytesNeverReachBeyondTheText) {
  SPath p;
  p = "ab";
  SD_Path wild;
  wild.lnName = 200;
  wild.lnDir = 200;
  wild.lnDrv = 200;
  wild.flags = SD_Path::kIsDrv | SD_Path::kIsPoint | 0x0F;
  p.SetElmnData(wild);
  EXPECT_EQ(p.RlnName(), 200);  // the bytes are replaced as given
  EXPECT_EQ(p.GetElmnSPath(etsPath), "ab");
  EXPECT_EQ(p.GetElmnSPath(etsExt), "");
  EXPECT_EQ(p.SetExt("x"), 4);
  EXPECT_EQ(p.Text(), "ab.x");
}

TEST(SPathValue, ElementReplacement) {
  const struct {
    const char* path;
    ETypeElmnSPath element;
    const char* text;
    const char* expected;
  } cases[] = {
      {"C:\\a\\b.old", etsExt, "txt", "C:\\a\\b.txt"},
      {"C:\\a\\b.old", etsExt, ".txt", "C:\\a\\b.txt"},
      {"C:\\a\\b.old", etsExt, "", "C:\\a\\b"},
      {"C:\\a\\b", etsExt, "txt", "C:\\a\\b.txt"},
      {"C:\\a\\f.e", etsDir, "x", "C:\\x\\f.e"},
      {"C:\\a\\f.e", etsDir, "\\x\\", "C:\\x\\f.e"},
      {"C:\\a\\f.e", etsDir, "x\\y", "C:\\x\\y\\f.e"},
      {"C:\\a\\f.e", etsDir, "", "C:f.e"},
      {"f.e", etsDir, "x", "\\x\\f.e"},
      {"C:\\a\\f.e", etsDrv, "D", "D:\\a\\f.e"},
      {"C:\\a\\f.e", etsDrv, "D:", "D:\\a\\f.e"},
      {"C:\\a\\f.e", etsDrv, "", "\\a\\f.e"},
      {"\\a\\f.e", etsDrv, "E", "E:\\a\\f.e"},
      {"C:\\a\\f.e", etsDrvDir, "E:\\q", "E:\\q\\f.e"},
      {"C:\\a\\f.e", etsDrvDir, "", "f.e"},
      {"C:\\a\\f.e", etsName, "g", "C:\\a\\g.e"},
      {"C:\\a\\f.e", etsName, "", "C:\\a\\.e"},
      {"C:\\a\\f.e", etsNameExt, "z.zz", "C:\\a\\z.zz"},
      {"C:\\a\\f.e", etsNameExt, "", "C:\\a\\"},
      {"C:\\a\\f.e", etsPath, "y", "y"},
      {"", etsName, "n", "n"},
  };
  for (const auto& c : cases) {
    SPath p;
    p = c.path;
    const int n = p.SetElmnSPath(c.element, c.text);
    EXPECT_EQ(p.Text(), c.expected) << c.path << " <- " << c.text;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.path << " <- " << c.text;
  }

  SPath p;
  p = "C:\\a\\b.old";
  EXPECT_EQ(p.SetExt(nullptr), 0);
  EXPECT_EQ(p.Text(), "C:\\a\\b.old");
  EXPECT_EQ(p.SetName("xyz", 1), 10);  // the length argument cuts the text
  EXPECT_EQ(p.Text(), "C:\\a\\x.old");

  // A path whose extension breaks the limits can still have it replaced.
  p = ("C:\\a\\b." + std::string(20, 'e')).c_str();
  ASSERT_TRUE(p.RIsErr());
  EXPECT_EQ(p.SetExt("txt"), 10);
  EXPECT_EQ(p.Text(), "C:\\a\\b.txt");
  EXPECT_FALSE(p.RIsErr());
}

TEST(SPathValue, ReplacementNeverGrowsBeyond260Characters) {
  SPath p;
  const std::string dir = "C:\\" + std::string(250, 'd') + "\\";  // 254 characters
  p = (dir + "ab.c").c_str();                                     // 258
  EXPECT_EQ(p.SetExt("xy"), 259);
  EXPECT_EQ(p.SetExt("xyz"), 260);  // exactly 260 fits
  EXPECT_EQ(p.Text().size(), 260u);
  EXPECT_EQ(p.SetExt("wxyz"), 0);  // 261 does not: unchanged
  EXPECT_EQ(p.Text(), dir + "ab.xyz");
  EXPECT_EQ(p.SetName(std::string(300, 'n').c_str()), 0);
  EXPECT_EQ(p.Text(), dir + "ab.xyz");
  EXPECT_EQ(p.Path[260], '\0');
}

TEST(FlPathFunctions, ElementsCutOut) {
  const struct {
    std::string path, ext, nameExt, name, pathDir;
  } cases[] = {
      {"C:\\dir\\name.ext", "ext", "name.ext", "name", "C:\\dir\\"},
      {"name", "", "name", "name", ""},
      {"C:name.e", "e", "name.e", "name", "C:"},
      {"dir\\", "", "", "", "dir\\"},
      {"a.b.c", "c", "a.b.c", "a.b", ""},
      {"file.", "", "file.", "file", ""},
      {"C:\\x\\n." + std::string(20, 'e'), std::string(20, 'e'), "n." + std::string(20, 'e'), "n",
       "C:\\x\\"},  // no record limits here
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flGetFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(flGetFileName(c.path), c.nameExt) << c.path;
    EXPECT_EQ(flNameFile(c.path), c.name) << c.path;
    EXPECT_EQ(flGetPathDir(c.path), c.pathDir) << c.path;

    char out[kPathBufferSize];
    EXPECT_EQ(flGetFileExt(out, sizeof out, c.path.c_str()), static_cast<int>(c.ext.size()));
    EXPECT_EQ(out, c.ext);
    EXPECT_EQ(flGetFileName(out, sizeof out, c.path.c_str()), static_cast<int>(c.nameExt.size()));
    EXPECT_EQ(out, c.nameExt);
    EXPECT_EQ(flNameFile(out, sizeof out, c.path.c_str()), static_cast<int>(c.name.size()));
    EXPECT_EQ(out, c.name);
    EXPECT_EQ(flGetPathDir(out, sizeof out, c.path.c_str()), static_cast<int>(c.pathDir.size()));
    EXPECT_EQ(out, c.pathDir);
  }
}

TEST(FlPathFunctions, BufferFormsStayInsideTheirBuffer) {
  char out[6] = {'#', '#', '#', '#', '#', '#'};
  // "name.ext" needs 9 bytes: nothing but an empty text is written.
  EXPECT_EQ(flGetFileName(out, sizeof out, "C:\\d\\name.ext"), 0);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], '#');
  EXPECT_EQ(flGetFileName(out, sizeof out, "C:\\d\\ab.c"), 4);
  EXPECT_STREQ(out, "ab.c");
  EXPECT_EQ(flGetFileName(nullptr, 10, "ab.c"), 0);
  // The length argument limits what is read; the output may be the input itself.
  char inPlace[kPathBufferSize] = "C:\\dir\\name.ext";
  EXPECT_EQ(flGetFileName(inPlace, sizeof inPlace, inPlace, 11), 4);  // "C:\dir\name"
  EXPECT_STREQ(inPlace, "name");
  char dir[kPathBufferSize] = "C:\\dir";
  EXPECT_EQ(flAddSlashDir(dir, sizeof dir, dir), 7);
  EXPECT_STREQ(dir, "C:\\dir\\");
  char tight[7] = "C:\\dir";  // no room for the backslash
  EXPECT_EQ(flAddSlashDir(tight, sizeof tight, tight), 0);
  EXPECT_STREQ(tight, "");
}

TEST(FlPathFunctions, ReplaceExtension) {
  const struct {
    const char* path;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"name", "txt", "name.txt"},
      {"C:\\a\\b.old", "new", "C:\\a\\b.new"},
      {"C:\\a\\b.old", ".new", "C:\\a\\b.new"},
      {"C:\\a\\b.old", "", "C:\\a\\b"},
      {"a.b.c", "d", "a.b.d"},
      {"dir.x\\name", "e", "dir.x\\name.e"},
      {"file.", "e", "file.e"},
  };
  for (const auto& c : cases) {
    char out[kPathBufferSize];
    EXPECT_EQ(flReplaceFileExt(out, sizeof out, c.path, c.ext),
              static_cast<int>(std::strlen(c.expected)))
        << c.path;
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(flReplaceFileExt(c.path, c.ext), c.expected);
  }
  char out[16] = "untouched";
  EXPECT_EQ(flReplaceFileExt(out, sizeof out, "", "txt"), 0);
  EXPECT_STREQ(out, "untouched");  // an empty path writes nothing
  EXPECT_EQ(flReplaceFileExt(out, sizeof out, "C:\\a\\b.old", nullptr), 6);
  EXPECT_STREQ(out, "C:\\a\\b");
  EXPECT_EQ(flReplaceFileExt(out, sizeof out, "C:\\a\\b.old", "txtxx", 3), 10);
  EXPECT_STREQ(out, "C:\\a\\b.txt");
  EXPECT_EQ(flReplaceFileExt(nullptr, 0, "name", "txt"), 0);
}

TEST(FlPathFunctions, TrailingBackslashes) {
  const struct {
    const char* dir;
    const char* added;
    const char* removed;
  } cases[] = {
      {"C:\\", "C:\\", "C:"},
      {"C:\\a", "C:\\a\\", "C:\\a"},
      {"C:\\a\\\\", "C:\\a\\\\", "C:\\a\\"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddSlashDir(c.dir), c.added) << c.dir;
    EXPECT_EQ(flAddSlashDir(std::string_view(c.dir)), c.added) << c.dir;
    EXPECT_EQ(flSubSlashDir(std::string_view(c.dir)), c.removed) << c.dir;
    char out[kPathBufferSize];
    EXPECT_EQ(flAddSlashDir(out, sizeof out, c.dir), static_cast<int>(std::strlen(c.added)));
    EXPECT_STREQ(out, c.added);
    EXPECT_EQ(flSubSlashDir(out, sizeof out, c.dir), static_cast<int>(std::strlen(c.removed)));
    EXPECT_STREQ(out, c.removed);
  }
}

TEST(FlPathFunctions, UpperCaseOfTheCurrentDirectory) {
  const struct {
    unsigned char in, out;
  } cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},  {'\\', '\\'},
      {0xE0, 0xC0}, {0xFF, 0xDF}, {0xC0, 0xC0}, {0xB3, 'I'}, {0xB2, 'I'},
      {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB8, 0xB8},  // "ё" is left as it is
      {0xB4, 0xB4},                              // so is "ґ"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<unsigned char>(flUpperDirChar(static_cast<char>(c.in))), c.out)
        << static_cast<int>(c.in);
  }
}

}  // namespace
}  // namespace qor::baselib
