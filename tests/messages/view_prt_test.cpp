// The protocol viewer model: which buttons show, which file first, the title.
#include "messages/view_prt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg_fixture.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/exception.hpp"
#include "platform/fake_drives.hpp"
#include "support/env_file.hpp"

namespace qor::messages {
namespace {

class ViewerTest : public testing::MsgTest {
 protected:
  ViewerTest()
      : drives_(std::vector<platform::FakeDriveOptions>{platform::FakeDriveOptions{'C', {}}}),
        env_(drives_.env()) {
    Write("C:\\e.prt", "error line\r\n");
    Write("C:\\w.prt", "warning line\r\n");
  }
  void Write(std::string_view name, std::string_view content) {
    ASSERT_TRUE(qor::testing::WriteEnvFile(name, content));
  }
  platform::FakeDrives drives_;
  platform::ScopedEnv env_;
};

TEST_F(ViewerTest, OnlyAnErrorFileHidesTheSwitchButtons) {
  TViewPrt v;
  v.errFile = "C:\\e.prt";
  v.FormShow();
  EXPECT_FALSE(v.kErr.Visible);
  EXPECT_FALSE(v.kWar.Visible);
  EXPECT_EQ(v.LTxt, TViewPrt::Title("C:\\e.prt") + "\r\nerror line\r\n");
  EXPECT_EQ(v.CaretPos, 0u);
  ASSERT_EQ(v.View().buttons.size(), 1u);
  EXPECT_EQ(v.View().buttons[0].id, TViewPrt::kIdExit);
}

TEST_F(ViewerTest, OnlyAWarningFileHidesTheSwitchButtons) {
  TViewPrt v;
  v.warFile = "C:\\w.prt";
  v.FormShow();
  EXPECT_FALSE(v.kErr.Visible);
  EXPECT_EQ(v.Caption, TViewPrt::Title("C:\\w.prt"));
  EXPECT_NE(v.LTxt.find("warning line"), std::string::npos);
}

TEST_F(ViewerTest, BothFilesShowErrorsFirstAndSwitch) {
  SetLang(1);
  TViewPrt v;
  v.errFile = "C:\\e.prt";
  v.warFile = "C:\\w.prt";
  ui_.QueueButton(TViewPrt::kIdWar);
  ui_.QueueButton(TViewPrt::kIdErr);
  v.ShowModal();  // the empty queue then closes it
  ASSERT_EQ(ui_.Shown().size(), 3u);
  EXPECT_EQ(ui_.Shown()[0].caption, "QOR-5 (5-2.10.0)       Просмотр файла C:\\e.prt"_cp.str());
  EXPECT_EQ(ui_.Shown()[1].caption, "QOR-5 (5-2.10.0)       Просмотр файла C:\\w.prt"_cp.str());
  EXPECT_EQ(ui_.Shown()[2].caption, ui_.Shown()[0].caption);
  EXPECT_EQ(ui_.Shown()[0].buttons,
            (std::vector<std::string>{"Неточності"_cp, "Помилки"_cp, "Вихід"_cp}));
}

TEST_F(ViewerTest, UkrainianTitle) {
  SetLang(0);
  EXPECT_EQ(TViewPrt::Title("C:\\e.prt"),
            "QOR-5 (5-2.10.0)       Перегляд файла C:\\e.prt"_cp.str());
}

TEST_F(ViewerTest, AVanishedFileRaisesTheFileError) {
  TViewPrt v;
  v.errFile = "C:\\gone.prt";
  EXPECT_THROW(v.FormShow(), platform::Exception);
}

TEST(ViewerScaling, ScalesWhenTheScreenDiffers) {
  IsScale = true;
  NewScr = 1000;
  TViewPrt v;
  TDMessages w(kWndError, true);
  IsScale = false;
  NewScr = 800;
  EXPECT_EQ(v.Width, 789 * 1000 / 800);
  EXPECT_EQ(v.kErr.Left, 109 * 1000 / 800);
  EXPECT_EQ(w.ClientWidth, 342 * 1000 / 800);
  EXPECT_FALSE(v.Scaled);  // restored afterwards
}

}  // namespace
}  // namespace qor::messages
