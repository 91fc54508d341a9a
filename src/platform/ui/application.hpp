// The framework's application object and its forms: create the main form, run (show it,
// then the message loop), terminate, process messages, and the exit clean-up.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qor::platform::ui {

/// A form of the application. Making it visible fires its show event; the application's
/// exit clean-up fires its destroy event and then deletes it.
class Form {
 public:
  virtual ~Form() = default;

  /// Show event: called each time the form becomes visible.
  std::function<void(Form&)> OnShow;
  /// Destroy event: called once, just before the form is deleted.
  std::function<void(Form&)> OnDestroy;

  /// Makes the form visible; fires FormShow when it was hidden. An exception from the show
  /// event leaves this call.
  void Show();
  /// Hides the form.
  void Hide() { visible_ = false; }
  /// True while the form is visible.
  bool Visible() const { return visible_; }

 protected:
  /// The show handler; the default calls OnShow.
  virtual void FormShow() {
    if (OnShow) OnShow(*this);
  }
  /// The destroy handler; the default calls OnDestroy.
  virtual void FormDestroy() {
    if (OnDestroy) OnDestroy(*this);
  }

 private:
  friend class Application;
  bool visible_ = false;
};

/// The application: owns the forms; the first form created is the main form.
class Application {
 public:
  Application() = default;
  /// Runs the exit clean-up if it has not run yet.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// Prepares the application (clears a terminate request left from before).
  void Initialize();

  /// Creates a form of type T owned by the application; the first one becomes the main
  /// form. Returns the new form.
  template <class T, class... Args>
  T& CreateForm(Args&&... args) {
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *form;
    AddForm(std::move(form));
    return ref;
  }

  /// The main form, or null before one was created.
  Form* MainForm() const { return mainForm_; }

  /// Shows the main form (its show event runs inside this call; an exception from it
  /// leaves Run). The frontends keep no windows of their own, so no window messages are
  /// waited for afterwards. Without a main form returns at once.
  void Run();

  /// Asks the message loop to end.
  void Terminate() { terminated_ = true; }
  /// True once termination was requested.
  bool Terminated() const { return terminated_; }

  /// Lets the frontend process pending window messages.
  void ProcessMessages();

  /// Exit clean-up: destroys the forms, the last created first, firing each one's
  /// destroy event. Runs once; later calls do nothing. An exception from a destroy event
  /// leaves this call after the remaining forms have been destroyed.
  void Finalize();

 private:
  void AddForm(std::unique_ptr<Form> form);

  std::vector<std::unique_ptr<Form>> forms_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
};

/// The process's application object.
Application& TheApplication();

/// The program's entry point around `body`: an exception escaping it is shown with the
/// frontend's exception display (a platform::Exception with its message, anything else as
/// an exception with an empty message); then the exit clean-up of `app` runs (an exception
/// from it is shown the same way). Returns the program's exit code, 0.
int RunGuarded(Application& app, const std::function<void()>& body);

}  // namespace qor::platform::ui
