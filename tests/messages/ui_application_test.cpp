// The application object: main form, run, terminate, exit clean-up and the entry point.
#include "platform/ui/application.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "messages/exept.hpp"
#include "platform/cp1251.hpp"
#include "platform/exception.hpp"
#include "platform/ui/scripted.hpp"

namespace qor::platform::ui {
namespace {

struct Recorder {
  std::vector<std::string> events;
};

class TestForm : public Form {
 public:
  TestForm(Recorder& r, std::string name) : r_(r), name_(std::move(name)) {}
  ~TestForm() override { r_.events.push_back("delete " + name_); }

 protected:
  void FormShow() override {
    r_.events.push_back("show " + name_);
    Form::FormShow();
  }
  void FormDestroy() override {
    r_.events.push_back("destroy " + name_);
    Form::FormDestroy();
  }

 private:
  Recorder& r_;
  std::string name_;
};

TEST(Application, RunShowsTheMainFormAndEndsWhenTerminated) {
  ScriptedFrontend ui;
  ScopedFrontend scoped(ui);
  Recorder r;
  Application app;
  app.Initialize();
  TestForm& main = app.CreateForm<TestForm>(r, "main");
  app.CreateForm<TestForm>(r, "second");
  EXPECT_EQ(app.MainForm(), &main);
  main.OnShow = [&app](Form&) { app.Terminate(); };
  app.Run();
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(r.events, std::vector<std::string>{"show main"});
  app.Finalize();
  EXPECT_EQ(r.events, (std::vector<std::string>{"show main", "destroy second", "delete second",
                                                "destroy main", "delete main"}));
  app.Finalize();  // runs once
  EXPECT_EQ(r.events.size(), 5u);
  EXPECT_EQ(app.MainForm(), nullptr);
}

TEST(Application, AnExceptionFromTheShowEventLeavesRun) {
  Recorder r;
  Application app;
  TestForm& main = app.CreateForm<TestForm>(r, "main");
  main.OnShow = [](Form&) { throw std::runtime_error("x"); };
  EXPECT_THROW(app.Run(), std::runtime_error);
}

TEST(Application, EntryPointShowsEscapedExceptionsThenCleansUp) {
  ScriptedFrontend ui;
  ScopedFrontend scoped(ui);
  Recorder r;
  Application app;
  bool destroyed = false;
  const int code = RunGuarded(app, [&] {
    TestForm& main = app.CreateForm<TestForm>(r, "main");
    main.OnShow = [](Form&) { throw messages::ZError("Файл не найден"_cp, 99); };
    main.OnDestroy = [&](Form&) {
      destroyed = true;
      // The exception was shown before the forms are destroyed.
      EXPECT_EQ(ui.Shown().size(), 1u);
    };
    app.Run();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(destroyed);
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].type, ShownItem::Type::kException);
  EXPECT_EQ(ui.Shown()[0].text, "Файл не найден"_cp.str());
}

TEST(Application, EntryPointShowsForeignExceptionsWithAnEmptyMessage) {
  ScriptedFrontend ui;
  ScopedFrontend scoped(ui);
  Application app;
  EXPECT_EQ(RunGuarded(app, [] { throw std::runtime_error("foreign"); }), 0);
  EXPECT_EQ(RunGuarded(app, [] { throw 42; }), 0);
  ASSERT_EQ(ui.Shown().size(), 2u);
  EXPECT_EQ(ui.Shown()[0].text, "");
  EXPECT_EQ(ui.Shown()[1].text, "");
}

TEST(Application, EntryPointWithoutExceptionShowsNothing) {
  ScriptedFrontend ui;
  ScopedFrontend scoped(ui);
  Application app;
  int ran = 0;
  EXPECT_EQ(RunGuarded(app, [&] { ++ran; }), 0);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(ui.Shown().empty());
}

}  // namespace
}  // namespace qor::platform::ui
