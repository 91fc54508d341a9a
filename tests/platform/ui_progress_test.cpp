// The progress line shared by the console frontend and the qor tool.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/ui/console.hpp"

namespace qor::platform::ui {
namespace {

std::string Drawn(std::string_view label, int percent) {
  std::ostringstream out;
  DrawProgressLine(out, label, percent);
  return out.str();
}

TEST(ProgressLineTest, LabelBarAndPercent) {
  EXPECT_EQ(Drawn("build", 0), "\rbuild [" + std::string(40, '.') + "] 0%");
  EXPECT_EQ(Drawn("build", 55),
            "\rbuild [" + std::string(22, '#') + std::string(18, '.') + "] 55%");
  EXPECT_EQ(Drawn("", 100), "\r[" + std::string(40, '#') + "] 100%");  // no label, no blank
  EXPECT_EQ(Drawn("x", 250), Drawn("x", 100));                         // held within 0..100
  EXPECT_EQ(Drawn("x", -3), Drawn("x", 0));
}

TEST(ProgressLineTest, PercentOfTotal) {
  EXPECT_EQ(ProgressPercent(0, 10), 0);
  EXPECT_EQ(ProgressPercent(5, 10), 50);
  EXPECT_EQ(ProgressPercent(2, 3), 66);  // whole percents, rounded down
  EXPECT_EQ(ProgressPercent(10, 10), 100);
  EXPECT_EQ(ProgressPercent(11, 10), 100);  // more than the total is all of it
  EXPECT_EQ(ProgressPercent(0, 0), 100);    // nothing to do is done
}

}  // namespace
}  // namespace qor::platform::ui
