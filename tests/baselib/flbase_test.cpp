// The base file classes: names, modes, existence rules, access checks, error numbers and
// texts, show-or-throw, handed-in files, end-of-file tracking and line writing.
#include "baselib/flbase.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/tsfile.hpp"
#include "messages/bsmssg.hpp"
#include "messages/exept.hpp"
#include "messages/tslang.hpp"
#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "platform/fault_env.hpp"
#include "platform/ui/scripted.hpp"
#include "support/env_file.hpp"

namespace qor::baselib {
namespace {

using platform::ui::ShownItem;

// Fixture with a fake drive C installed as the Env in use, a scripted UI frontend that records
// every window shown instead of displaying it, and the message language saved for the test's
// lifetime. Members are built in declaration order: drives_ must exist before env_ takes
// drives_.env(), and ui_ before ui_scope_ installs it, so reordering the fields would bind the
// scopes to unbuilt objects.
class FileTest : public ::testing::Test {
 protected:
  // savedLang_ takes LangIF here, before any test body can switch it, as the Russian-text test
  // does.
  FileTest()
      : drives_(std::vector<platform::FakeDriveOptions>{platform::FakeDriveOptions{'C', {}}}),
        env_(drives_.env()),
        ui_scope_(ui_),
        savedLang_(messages::LangIF) {}
  // Restoring the language keeps one test's language switch out of the tests that follow.
  ~FileTest() override { messages::LangIF = savedLang_; }

  // A failed ASSERT in this void helper only returns from Make, so the calling test goes on and
  // fails at its own checks.
  void Make(std::string_view name, std::string_view content) {
    ASSERT_TRUE(qor::testing::WriteEnvFile(name, content));
  }
  // The text of the last window shown.
  std::string LastWindowText() {
    // Walks the record backwards so the most recent window wins; items that are not windows are
    // skipped.
    for (auto it = ui_.Shown().rbegin(); it != ui_.Shown().rend(); ++it) {
      if (it->type == ShownItem::Type::kWindow) return it->text;
    }
    // A text no message uses, so a comparison against it fails with a readable value when no
    // window was shown.
    return "<none>";
  }
  // The same with the window's line breaks read as blanks (long lines wrap at blanks).
  std::string LastWindowFlat() {
    std::string text = LastWindowText();
    // Each line break becomes one blank, so an expected text written on one line still matches
    // however the window wrapped it.
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    return text;
  }

  platform::FakeDrives drives_;
  platform::ScopedEnv env_;
  platform::ui::ScriptedFrontend ui_;
  platform::ui::ScopedFrontend ui_scope_;
  messages::TAGELangType savedLang_;
};

// Turns a library-relative error number into the value GNumErr reports, kFlErrBase plus n, with
// the sum done in unsigned arithmetic and then cast to int32.
std::int32_t Lib(int n) {
  return static_cast<std::int32_t>(kFlErrBase + static_cast<unsigned>(n));
}

// A default-built object has no handle, no name, no error and both modes closed.
TEST_F(FileTest, ConstructionIsClosed) {
  TFLBase f;
  EXPECT_EQ(f.GFMode(), efmClosed);
  EXPECT_EQ(f.GFCurrMode(), efmClosed);
  EXPECT_FALSE(f.GIsOpen());
  EXPECT_EQ(f.GNumErr(), 0);
  EXPECT_EQ(f.GhFile(), nullptr);
  EXPECT_EQ(f.GFName(), "");
}

// Each mode's class, access, sharing and creation, and no access for a mode outside the list.
TEST_F(FileTest, ModesDeriveTheirOpenOptions) {
  using platform::Access;
  using platform::Disposition;
  using platform::Share;
  struct Case {
    int mode;
    int currMode;
    Access access;
    Share share;
    Disposition disposition;
  };
  // Columns are mode, expected GFCurrMode, access, sharing and creation. Mode 1 is outside the
  // list and, like efmClosed, falls back to read access with no sharing.
  const Case cases[] = {
      {efmRead, 0, Access::kRead, Share::kRead, Disposition::kOpenExisting},
      {efmCreate, 1, Access::kWrite, Share::kReadWrite, Disposition::kCreateNew},
      {efmRewrite, 1, Access::kWrite, Share::kReadWrite, Disposition::kCreateAlways},
      {efmAppend, 1, Access::kReadWrite, Share::kReadWrite, Disposition::kOpenExisting},
      {efmReadWrite, 5, Access::kReadWrite, Share::kReadWrite, Disposition::kOpenExisting},
      {1, 9, Access::kRead, Share::kNone, Disposition::kOpenExisting},
      {efmClosed, 9, Access::kRead, Share::kNone, Disposition::kOpenExisting},
  };
  // A fresh object per case; SFMode alone derives the options, with no file opened.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TFLBase f;
    // The cast lets a plain int such as 1, which is no named mode, reach SFMode.
    f.SFMode(static_cast<EFileMode>(c.mode));
    EXPECT_EQ(f.GFCurrMode(), c.currMode);
    EXPECT_EQ(f.GAccess(), c.access);
    EXPECT_EQ(f.GShare(), c.share);
    EXPECT_EQ(f.GDisposition(), c.disposition);
  }
}

TEST_F(FileTest, NameOf259CharactersOpensAnd260Report51) {
  // C:\ + folders of 50 characters + a file name, 259 characters in all.
  std::string dir = "C:";
  // Each step adds a backslash and 49 letters, 50 characters, so after four folders dir is "C:"
  // plus 200, 202 characters; each folder must exist for the open to succeed.
  for (int i = 0; i < 4; ++i) {
    dir += "\\" + std::string(49, static_cast<char>('a' + i));
    ASSERT_TRUE(platform::CurrentEnv().CreateDirectory(dir));
  }
  // The file name takes 259 - 202 - 1 = 56 characters, the 1 being its backslash.
  const std::string name259 = dir + "\\" + std::string(259 - dir.size() - 1, 'f');
  ASSERT_EQ(name259.size(), 259u);
  TFLBase ok;
  EXPECT_TRUE(ok.Open(name259.c_str(), 0, efmRewrite));
  EXPECT_EQ(ok.GFName(), name259);
  EXPECT_TRUE(ui_.Shown().empty());

  const std::string name260 = name259 + "g";
  TFLBase bad;
  // One character more is refused with error 51 and a single error window in the default language.
  EXPECT_FALSE(bad.Open(name260.c_str(), 0, efmRewrite));
  EXPECT_EQ(bad.GNumErr(), Lib(51));
  EXPECT_TRUE(bad.GIsErr());
  EXPECT_FALSE(bad.GIsOpen());
  ASSERT_EQ(ui_.Shown().size(), 1u);
  EXPECT_EQ(ui_.Shown()[0].text, "Не задано ім'я файлу "_cp.str());  // Ukrainian by default
  EXPECT_EQ(ui_.Shown()[0].window.background, 0xFF8080u);            // the error dialog

  // An empty name gets the same error 51.
  TFLBase empty;
  EXPECT_FALSE(empty.Open("", 0, efmRead));
  EXPECT_EQ(empty.GNumErr(), Lib(51));
}

TEST_F(FileTest, LengthBoundsTheName) {
  Make("C:\\ab", "x");
  TFLBase f;
  // The length 5 limits the name to its first five characters, "C:\ab", which is the file made
  // above.
  EXPECT_TRUE(f.Open("C:\\abcdef", 5, efmRead));  // only "C:\ab"
  EXPECT_EQ(f.GFName(), "C:\\ab");
}

TEST_F(FileTest, InvalidModesReport50) {
  // Mode 1 and modes 6 to 10 and 255 are all refused; every failure shows a window, and the check
  // after the loop reads the last one.
  for (int mode : {1, 6, 7, 8, 9, 10, 255}) {
    TFLBase f;
    EXPECT_FALSE(f.Open("C:\\x.dat", 0, static_cast<EFileMode>(mode))) << mode;
    EXPECT_EQ(f.GNumErr(), Lib(50)) << mode;
    EXPECT_EQ(f.GFName(), "C:\\x.dat");  // a failed Open keeps the name
  }
  EXPECT_EQ(LastWindowText(), "Недопустимий режим відкриття файлу C:\\x.dat"_cp.str());
}

TEST_F(FileTest, MissingFileRules) {
  TFLBase append;
  // Append on a missing file succeeds and creates it empty; GIsExists reports that it was not
  // there before.
  EXPECT_TRUE(append.Open("C:\\new.log", 0, efmAppend));
  EXPECT_FALSE(append.GIsExists());
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\new.log"), "");

  // Read and read-write need the file to exist: error 52, and the file is not created.
  for (EFileMode mode : {efmRead, efmReadWrite}) {
    TFLBase f;
    EXPECT_FALSE(f.Open("C:\\none.dat", 0, mode));
    EXPECT_EQ(f.GNumErr(), Lib(52));
  }
  EXPECT_EQ(LastWindowText(), "Не знайдений файл C:\\none.dat"_cp.str());
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\none.dat"), "<missing>");
}

TEST_F(FileTest, AppendWritesAtTheEnd) {
  Make("C:\\a.log", "one;");
  TFLBase f;
  // Append opens at the end, so the write follows the old content; its mode class is 1, the same
  // as the other writing modes.
  ASSERT_TRUE(f.Open("C:\\a.log", 0, efmAppend));
  EXPECT_TRUE(f.GIsExists());
  EXPECT_EQ(f.GFCurrMode(), 1);
  EXPECT_EQ(f.Write("two", 3), 3u);
  f.Close();
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\a.log"), "one;two");
}

TEST_F(FileTest, CreateAsksBeforeReplacing) {
  Make("C:\\keep.dat", "old");
  TFLBase declined;
  // The question gets no button, which counts as a refusal: Open fails, yet GNumErr stays 0
  // because declining is no error.
  EXPECT_FALSE(declined.Open("C:\\keep.dat", 0, efmCreate));  // the queue is empty: no
  EXPECT_EQ(declined.GNumErr(), 0);
  EXPECT_FALSE(declined.GIsErr());
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\keep.dat"), "old");
  ASSERT_EQ(ui_.Shown().size(), 1u);
  EXPECT_EQ(ui_.Shown()[0].text, "Файл C:\\keep.dat вже існує. \nПерекривать ?"_cp.str());
  EXPECT_TRUE(ui_.Shown()[0].window.question);

  // With Yes queued the old file is replaced, and GIsExists is false because the new file did not
  // exist before the open.
  ui_.QueueButton(messages::kBtnYes);
  TFLBase agreed;
  ASSERT_TRUE(agreed.Open("C:\\keep.dat", 0, efmCreate));
  EXPECT_FALSE(agreed.GIsExists());
  agreed.Write("new!", 4);
  agreed.Close();
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\keep.dat"), "new!");
}

// The old file cannot be removed after the user agreed: the open fails with the system's
// reason and the file keeps its content.
TEST_F(FileTest, ReplaceThatCannotDeleteFailsWithTheSystemError) {
  Make("C:\\keep.dat", "old");
  // FaultEnv wraps the drive's Env and is installed over it for this scope; FailNth makes the
  // first Delete fail with access denied.
  platform::FaultEnv faults(drives_.env());
  platform::ScopedEnv scoped(faults);
  faults.FailNth(platform::kOpDelete, 1, platform::kErrorAccessDenied);
  ui_.QueueButton(messages::kBtnYes);
  TFLBase f;
  EXPECT_FALSE(f.Open("C:\\keep.dat", 0, efmCreate));
  EXPECT_FALSE(f.GIsOpen());
  EXPECT_EQ(f.GNumErr(), static_cast<std::int32_t>(platform::kErrorAccessDenied));
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\keep.dat"), "old");
}

// An appended file that cannot be positioned at its end is not opened, so nothing can be
// written over its start.
TEST_F(FileTest, AppendThatCannotReachTheEndFailsTheOpen) {
  Make("C:\\a.log", "one;");
  platform::FaultEnv faults(drives_.env());
  platform::ScopedEnv scoped(faults);
  // The first Seek, the one that moves an appended file to its end, fails.
  faults.FailNth(platform::kOpSeek, 1, platform::kErrorAccessDenied);
  TFLBase f;
  EXPECT_FALSE(f.Open("C:\\a.log", 0, efmAppend));
  EXPECT_FALSE(f.GIsOpen());
  EXPECT_EQ(f.GNumErr(), static_cast<std::int32_t>(platform::kErrorAccessDenied));
  // A failed Open leaves no handle, so Write returns 0 and the old content stays.
  EXPECT_EQ(f.Write("two", 3), 0u);
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\a.log"), "one;");
}

TEST_F(FileTest, ReadWithoutReadAccessReports58InRussian) {
  messages::LangIF = messages::kLangRus;
  TFLBase f;
  // Rewrite opens with write access only, so the Read below is refused with error 58 and the
  // window text and caption are in Russian.
  ASSERT_TRUE(f.Open("C:\\w.dat", 0, efmRewrite));
  char buf[4];
  EXPECT_EQ(f.Read(buf, 4), 0u);
  EXPECT_EQ(f.GNumErr(), Lib(58));
  EXPECT_EQ(LastWindowFlat(), "Попытка чтения для режима записи (файл C:\\w.dat)"_cp.str());
  EXPECT_EQ(ui_.Shown().back().caption, "Ошибка"_cp.str());
  // The object stays usable.
  EXPECT_EQ(f.Write("ok", 2), 2u);
}

TEST_F(FileTest, WriteAndFlashWithoutWriteAccessReport59) {
  Make("C:\\r.dat", "data");
  TFLBase f;
  ASSERT_TRUE(f.Open("C:\\r.dat", 0, efmRead));
  EXPECT_EQ(f.Write("x", 1), 0u);
  EXPECT_EQ(f.GNumErr(), Lib(59));
  // SNumErr(0) clears the error, so the following Flash is shown to set 59 by itself.
  f.SNumErr(0);
  EXPECT_FALSE(f.GIsErr());
  EXPECT_FALSE(f.Flash());
  EXPECT_EQ(f.GNumErr(), Lib(59));
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\r.dat"), "data");
  // Counts of 0 and closed objects return 0 without a report.
  const std::size_t shown = ui_.Shown().size();
  // A zero count and every call on a closed object return 0 (false for Flash) and add no window;
  // the closed Seek gives 0, not -1.
  EXPECT_EQ(f.Write("x", 0), 0u);
  TFLBase closed;
  char b;
  EXPECT_EQ(closed.Read(&b, 1), 0u);
  EXPECT_EQ(closed.Seek(0, 2), 0);
  EXPECT_EQ(closed.GetLen(), 0u);
  EXPECT_FALSE(closed.Flash());
  EXPECT_EQ(ui_.Shown().size(), shown);
}

TEST_F(FileTest, ThrowingObjectsRaiseTZExceptAndShowNothing) {
  TFLBase f;
  // In throw mode a failure raises TZExcept whose Code and HelpContext both carry the error number
  // and whose Text carries the file name, and no window is shown.
  f.SIsThrow(true);
  try {
    f.Open("C:\\none.dat", 0, efmRead);
    FAIL();
  } catch (const messages::TZExcept& e) {
    EXPECT_EQ(e.Code, Lib(52));
    EXPECT_EQ(e.HelpContext(), Lib(52));
    EXPECT_EQ(e.Text, "C:\\none.dat");
    EXPECT_EQ(e.ResNum, 0);
  }
  EXPECT_TRUE(ui_.Shown().empty());
  EXPECT_TRUE(f.GIsThrow());  // Open of a closed object keeps it
  // Close clears it with the other flags.
  f.Close();
  EXPECT_FALSE(f.GIsThrow());
}

TEST_F(FileTest, SystemFailuresCarryTheSystemCode) {
  TFLBase f;
  // The missing folder makes the system open fail; GNumErr then holds the system's own code, not a
  // Lib number.
  EXPECT_FALSE(f.Open("C:\\no-such-folder\\x.dat", 0, efmRewrite));
  EXPECT_EQ(f.GNumErr(), static_cast<std::int32_t>(platform::kErrorPathNotFound));
  EXPECT_EQ(f.GhFile(), nullptr);
  std::string system = platform::CurrentEnv().ErrorText(platform::kErrorPathNotFound);
  // The window leaves out the last two characters of the system's error text, so they are cut
  // before comparing.
  system.resize(system.size() - 2);
  EXPECT_EQ(LastWindowFlat(),
            "Номер системного сообщенія=3 "_cp.str() + system + "C:\\no-such-folder\\x.dat");
}

TEST_F(FileTest, FailedSystemReadReportsAndReturnsWhatCame) {
  Make("C:\\r.dat", "abcdef");
  // The fault layer is installed before Open so the later faults hit this file's calls; each
  // FailNth arms only the next call of that kind.
  platform::FaultEnv faults(drives_.env());
  platform::ScopedEnv scoped(faults);
  TFLBase f;
  ASSERT_TRUE(f.Open("C:\\r.dat", 0, efmRead));
  faults.FailNth(platform::kOpRead, 1, platform::kErrorIoDevice);
  char buf[6];
  EXPECT_EQ(f.Read(buf, 6), 0u);
  EXPECT_EQ(f.GNumErr(), static_cast<std::int32_t>(platform::kErrorIoDevice));
  faults.FailNth(platform::kOpSeek, 1, platform::kErrorNegativeSeek);
  EXPECT_EQ(f.Seek(-1, 0), -1);
  EXPECT_EQ(f.GNumErr(), static_cast<std::int32_t>(platform::kErrorNegativeSeek));
}

TEST_F(FileTest, PositionedReadAndWrite) {
  TFLBase f;
  ASSERT_TRUE(f.Open("C:\\p.dat", 0, efmRewrite));
  f.Write("0123456789", 10);
  f.Close();
  ASSERT_TRUE(f.Open("C:\\p.dat", 0, efmReadWrite));
  EXPECT_EQ(f.GFCurrMode(), efmReadWrite);
  // Writing at offset 2 gives "01ab456789"; kAtEnd appends "XY", making 12 bytes, so a read of 3
  // from offset 8 gives "89X".
  EXPECT_EQ(f.Write(2, "ab", 2), 2u);
  EXPECT_EQ(f.Write(TFLBase::kAtEnd, "XY", 2), 2u);
  char buf[3] = {};
  EXPECT_EQ(f.Read(8, buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "89X");
  EXPECT_EQ(f.GetLen(), 12u);
  EXPECT_EQ(f.SeekEnd(), 12);
  EXPECT_EQ(f.SeekBegin(), 0);
  // Origin 1 counts from the current position, which SeekBegin set to 0, so the result is 4.
  EXPECT_EQ(f.Seek(4, 1), 4);
  EXPECT_EQ(f.CurrentPos(), 4);
  EXPECT_TRUE(f.Flash());
  f.Close();
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\p.dat"), "01ab456789XY");
}

TEST_F(FileTest, HandedInFileIsOwnedAndClosed) {
  Make("C:\\h.dat", "hello");
  TFLBase f;
  ASSERT_TRUE(f.Open("C:\\other.dat", 0, efmRewrite));
  auto handle =
      platform::CurrentEnv().Open("C:\\h.dat", platform::Access::kRead, platform::Share::kRead,
                                  platform::Disposition::kOpenExisting);
  platform::File* raw = handle.get();
  // The object takes ownership of the handed-in handle, closes the file it had open, and marks the
  // handle foreign.
  f.ShFile(std::move(handle));  // closes its own file first
  EXPECT_EQ(f.GhFile(), raw);
  EXPECT_TRUE(f.GIsOpen());
  EXPECT_TRUE(f.GIsForeign());
  // Read access follows the mode set here, so SFMode must come before the Read.
  f.SFMode(efmRead);
  char buf[5];
  EXPECT_EQ(f.Read(buf, 5), 5u);
  // Close releases the handed-in handle too and clears the foreign flag.
  f.Close();
  EXPECT_EQ(f.GhFile(), nullptr);
  EXPECT_FALSE(f.GIsForeign());
}

TEST_F(FileTest, TSFileTracksTheEndOfFile) {
  Make("C:\\t.dat", "ab");
  TSFile f;
  ASSERT_TRUE(f.Open(std::string_view("C:\\t.dat"), efmRead));
  char buf[8];
  // A read that returns fewer bytes than asked does not set end-of-file; only a read that returns
  // nothing does.
  EXPECT_EQ(f.Read(buf, 8), 2u);
  EXPECT_FALSE(f.GIsEof());
  EXPECT_EQ(f.Read(buf, 8), 0u);
  EXPECT_TRUE(f.GIsEof());
  f.Seek(0, 0);
  EXPECT_FALSE(f.GIsEof());
  // Seeking to the end, origin 2, sets end-of-file; seeking one byte before it clears it again.
  f.Seek(0, 2);
  EXPECT_TRUE(f.GIsEof());
  f.Seek(-1, 2);
  EXPECT_FALSE(f.GIsEof());
}

TEST_F(FileTest, TSFileSeekLeavesEofAloneAfterAnError) {
  Make("C:\\t.dat", "ab");
  TSFile f;
  ASSERT_TRUE(f.Open(std::string_view("C:\\t.dat"), efmRead));
  f.Seek(0, 2);
  ASSERT_TRUE(f.GIsEof());
  // A seek before the start fails with -1 and sets the error, but end-of-file keeps its old value.
  EXPECT_EQ(f.Seek(-10, 0), -1);  // before the start
  EXPECT_TRUE(f.GIsErr());
  EXPECT_TRUE(f.GIsEof());
}

TEST_F(FileTest, WriteCRWritesLines) {
  TSFile f;
  ASSERT_TRUE(f.OpenWRD("C:\\lines.txt", 0));
  // WriteCR returns the bytes written including CR LF: 0 + 2, then length -1 writes the whole
  // "abc" for 5, and length 2 writes "ab" for 4.
  EXPECT_EQ(f.WriteCR("", 0), 2u);
  EXPECT_EQ(f.WriteCR("abc", -1), 5u);
  EXPECT_EQ(f.WriteCR("abcdef", 2), 4u);
  // The five Cyrillic letters take one byte each in CP1251, so 5 + 2 = 7.
  EXPECT_EQ(f.WriteCR(std::string_view("Рядок"_cp)), 7u);
  EXPECT_EQ(f.WriteCR(std::string_view()), 2u);
  EXPECT_EQ(f.Write(std::string_view("end")), 3u);
  f.Close();
  EXPECT_EQ(qor::testing::ReadEnvFile("C:\\lines.txt"),
            "\r\nabc\r\nab\r\n"_cp.str() + "Рядок"_cp.str() + "\r\n\r\nend");
}

TEST_F(FileTest, ErrorTextsHaveBothLanguagesAndEndWithZero) {
  // The table holds 13 entries and its last one has id 0, which ends it; messages mark the file
  // name's place with $.
  const auto table = FlErrorTexts();
  EXPECT_EQ(table.back().id, 0);
  EXPECT_EQ(table.size(), 13u);
  const char* r59 = messages::S_LangTxt::Find(table, 59, 0, messages::kLangRus);
  ASSERT_NE(r59, nullptr);
  EXPECT_STREQ(r59, "Попытка записи для режиме чтения (файл $)"_cp.c_str());
  // A number without an entry is shown with the missing-text message and the number.
  messages::TBsMssg box;
  // The ending entry's id 0 has no text, so the box shows the missing-text message followed by the
  // number.
  box.CreateTextArr(messages::kLangUkr, 0, table, "x");
  EXPECT_EQ(box.Text(), "Відсутній текст повідомлення.#Номер =0"_cp.str());
}

TEST_F(FileTest, FileNameWithDollarsIsShownWhole) {
  TFLBase f;
  // The dollars in the file name are not read as places for text; the name is shown as given.
  EXPECT_FALSE(f.Open("C:\\std1$$", 0, efmRead));
  EXPECT_EQ(LastWindowText(), "Не знайдений файл C:\\std1$$"_cp.str());
}

}  // namespace
}  // namespace qor::baselib
