// The framework's application object: forms, run, terminate, exit clean-up.
#include "platform/ui/application.hpp"

#include <exception>

#include "platform/exception.hpp"
#include "platform/ui/frontend.hpp"

namespace qor::platform::ui {

void Form::Show() {
  if (visible_) return;
  visible_ = true;
  FormShow();
}

Application::~Application() {
  try {
    Finalize();
  } catch (...) {
    // A destructor must not throw; the forms are gone either way.
  }
}

void Application::Initialize() {
  terminated_ = false;
}

void Application::AddForm(std::unique_ptr<Form> form) {
  if (!mainForm_) mainForm_ = form.get();
  forms_.push_back(std::move(form));
}

void Application::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
}

void Application::ProcessMessages() {
  CurrentFrontend().ProcessMessages();
}

void Application::Finalize() {
  std::exception_ptr first;
  while (!forms_.empty()) {
    std::unique_ptr<Form> form = std::move(forms_.back());
    forms_.pop_back();
    if (form.get() == mainForm_) mainForm_ = nullptr;
    form->visible_ = false;
    try {
      form->FormDestroy();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

Application& TheApplication() {
  static Application application;
  return application;
}

namespace {
// Shows whatever `run` lets escape.
void ShowEscaped(const std::function<void()>& run) {
  try {
    run();
  } catch (const Exception& e) {
    CurrentFrontend().ShowException(e.Message());
  } catch (...) {
    CurrentFrontend().ShowException(std::string());
  }
}
}  // namespace

int RunGuarded(Application& app, const std::function<void()>& body) {
  ShowEscaped(body);
  ShowEscaped([&app] { app.Finalize(); });
  return 0;
}

}  // namespace qor::platform::ui
