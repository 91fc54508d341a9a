// The test frontend: records what is shown, answers from a queue.
#include "platform/ui/scripted.hpp"

#include "platform/ui/console.hpp"

namespace qor::platform::ui {

ScriptedFrontend::ScriptedFrontend()
    : metrics_(ConsoleFrontend::kCharWidth, ConsoleFrontend::kLineHeight) {}

void ScriptedFrontend::QueueButton(int id, bool checked) {
  answers_.push_back(WindowAnswer{id, checked});
}

void ScriptedFrontend::QueueAnswer(const WindowAnswer& answer) {
  answers_.push_back(answer);
}

WindowAnswer ScriptedFrontend::NextAnswer(bool checkedDefault) {
  if (answers_.empty()) return WindowAnswer{kWindowClosed, checkedDefault};
  WindowAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ScriptedFrontend::ShowMessage(std::string_view text) {
  ShownItem item;
  item.type = ShownItem::Type::kMessage;
  item.text = std::string(text);
  shown_.push_back(std::move(item));
}

void ScriptedFrontend::ShowException(std::string_view text) {
  ShownItem item;
  item.type = ShownItem::Type::kException;
  item.text = std::string(text);
  shown_.push_back(std::move(item));
}

void ScriptedFrontend::SetProgressMax(std::uint64_t maximum) {
  progressMax_ = maximum;
}

void ScriptedFrontend::SetProgressPosition(std::uint64_t position) {
  progressPosition_ = position;
  progressHistory_.push_back(position);
}

void ScriptedFrontend::SetProgressVisible(bool visible) {
  progressVisible_ = visible;
}

void ScriptedFrontend::ProcessMessages() {
  ++processCount_;
}

WindowAnswer ScriptedFrontend::ShowWindow(const WindowView& view) {
  ShownItem item;
  item.type = ShownItem::Type::kWindow;
  item.kind = view.kind;
  item.caption = view.caption;
  for (std::size_t i = 0; i < view.lines.size(); ++i) {
    if (i > 0) item.text += '\n';
    item.text += view.lines[i].text;
  }
  for (const ButtonView& b : view.buttons) item.buttons.push_back(b.caption);
  item.window = view;
  item.answer = NextAnswer(view.checkBox.checked);
  shown_.push_back(item);
  return item.answer;
}

int ScriptedFrontend::ShowViewer(const ViewerView& view) {
  ShownItem item;
  item.type = ShownItem::Type::kViewer;
  item.caption = view.caption;
  item.text = view.text;
  for (const ButtonView& b : view.buttons) item.buttons.push_back(b.caption);
  item.viewer = view;
  item.answer = NextAnswer(false);
  shown_.push_back(item);
  return item.answer.button;
}

}  // namespace qor::platform::ui
