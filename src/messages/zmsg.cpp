// The message catalogue, the text composer creat_msg, and the reporting functions.
#include "messages/zmsg.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include "messages/tslang.hpp"
#include "messages/umessages.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"

namespace qor::messages {

// When no hook is set, numbers above 98 get the fallback text.
LoadMsgHook cLoadMsg;

namespace {

// The catalogue: Russian after 0x04, Ukrainian after 0x05.
constexpr std::array<std::string_view, kCatalogueSize> kCatalogue = {
    // 0
    "$"_cp,
    // 1
    "\x04"
    "Файл $ не существует"
    "\x05"
    "Файл $ не iснує"_cp,
    // 2
    "\x04"
    "Ошибка при открытии файла $"
    "\x05"
    "Помилка при вiдкриттi файлу $"_cp,
    // 3
    "\x04"
    "Ошибка при создании файла $"
    "\x05"
    "Помилка при створеннi файлу $"_cp,
    // 4
    "\x04"
    "Буфер отсутствует в списке"
    "\x05"
    "Буфер вiдсутнiй у списку"_cp,
    // 5
    "\x04"
    "Ошибка при записи в файл $"
    "\x05"
    "Помилка при запису у файл $"_cp,
    // 6
    "\x04"
    "Не задано имя файла $"
    "\x05"
    "Не задано iм'я файлу $"_cp,
    // 7
    "\x04"
    "Заданный псевдоним $ отсутствует в списке псевдонимов"
    "\x05"
    "Заданий псевдонiм $ вiдсутнiй у списку псевдонiмiв"_cp,
    // 8
    "\x04"
    "Попытка обновления удаленой записи в файле $  "
    "\x05"
    "Спроба оновлення видаленого запису у файлi $"_cp,
    // 9
    "\x04"
    "Прочитана запись нулевой длины из файла $"
    "\x05"
    "Прочитано запис нульової довжини з файлу $"_cp,
    // 10
    "\x04"
    "В файле $ неверно задан адрес следующей записи $"
    "\x05"
    "У файлi $ неправильно задана адреса наступного запису $"_cp,
    // 11
    "\x04"
    "В файле $ длина записи ( $ ) превышает допустимую $"
    "\x05"
    "У файлi $ довжина запису ( $ ) перевищує припустиму $"_cp,
    // 12
    "\x04"
    "Контрольная сумма файла $ не совпадает с эталонной"
    "\x05"
    "Контрольна сума файлу $ не збiгається з еталонною"_cp,
    // 13
    "\x04"
    "На Вашем компьютере экран настроен на $ dpi. Необходимо установить 96 dpi"
    "\x05"
    "На Вашому комп'ютерi екран настроєно на $ dpi. Необхiдно установити 96 dpi"_cp,
    // 14
    "\x04"
    "Указанный путь не существует"
    "\x05"
    "Зазначений шлях не iснує"_cp,
    // 15
    ""_cp,
    // 16
    "\x04"
    "Несоответствие длин при перезаписи.#(Физический файл $)"
    "\x05"
    "Невiдповiднiсть довжин при перезапису.#(Фiзичний файл $)"_cp,
    // 17
    "\x04"
    "Попытка чтения из файла для записи.#(Физический файл $)"
    "\x05"
    "Спроба читання з файлу для запису.#(Фiзичний файл $)"_cp,
    // 18
    "\x04"
    "Попытка записи в файл для чтения.#(Физический файл $)"
    "\x05"
    "Спроба запису у файл для читання.#(Фiзичний файл $)"_cp,
    // 19
    "\x04"
    "Некорректно задан поисковый образ#$"
    "\x05"
    "Некоректно задано пошуковий образ#$"_cp,
    // 20
    ""_cp,
    // 21
    "\x04"
    "Ошибка при позиционировании в файле $"
    "\x05"
    "Помилка при позицiонуваннi у файлi $"_cp,
    // 22
    "\x04"
    "Последний символ числа не может быть разделителем целой и дробной частей"
    "\x05"
    "Останнiй символ числа не може бути роздiльником цiлої i дробової частин"_cp,
    // 23
    "\x04"
    "Недопустимый символ операции"
    "\x05"
    "Неприпустимий символ операцiї"_cp,
    // 24
    "\x04"
    "Отсутствует открывающая скобка"
    "\x05"
    "Вiдсутня вiдкриваюча дужка"_cp,
    // 25
    "\x04"
    "Отсутствует закрывающая скобка"
    "\x05"
    "Вiдсутня закриваюча дужка"_cp,
    // 26
    "\x04"
    "Ошибка в записи числа"
    "\x05"
    "Помилка в запису числа"_cp,
    // 27
    "\x04"
    "Деление на ноль"
    "\x05"
    "Дiлення на нуль"_cp,
    // 28
    "\x04"
    "Возведения нуля в нулевую степень при определении $"
    "\x05"
    "Пiднесення нуля до нульового степеня при визначеннi $"_cp,
    // 29
    "\x04"
    "Возведение отрицательного числа в дробную степень при определении $"
    "\x05"
    "Пiднесення вiд'ємного числа до дробового степеня при визначеннi $"_cp,
    // 30
    "\x04"
    "Метод не соответствует типу логического файла. Файл $"
    "\x05"
    "Метод не вiдповiдає типу логiчного файлу. Файл $"_cp,
    // 31
    "\x04"
    "Неопределенный идентификатор $"
    "\x05"
    "Невизначений iдентифiкатор $"_cp,
    // 32
    "\x04"
    "Папка $ не существует"
    "\x05"
    "Папка $ не iснує"_cp,
    // 33
    "\x04"
    "Файл  $ не соответствует текущей pедакции комплекса - $"
    "\x05"
    "Файл  $ не вiдповiдає поточнiй редакцiї комплексу - $"_cp,
    // 34
    "\x04"
    "Файлы  $ не соответствуют текущей pедакции комплекса - $"
    "\x05"
    "Файли  $ не вiдповiдають поточнiй редакцiї комплексу - $"_cp,
    // 35
    "\x04"
    "Ошибка в записи переменной"
    "\x05"
    "Помилка в запису змiнної"_cp,
    // 36
    "\x04"
    "Идентификатор должен начинаться с буквы"
    "\x05"
    "Iдентифiкатор повинен починатись з букви"_cp,
    // 37
    "\x04"
    "Недопустимое использование функции S"
    "\x05"
    "Неприпустиме використання функцiї S"_cp,
    // 38
    "\x04"
    "Были ошибки в задании промежутков функции выбор (S)"
    "\x05"
    "Були помилки в завданнi промiжкiв функцiї вибiр (S)"_cp,
    // 39
    "\x04"
    " $ с таким номером уже существует"
    "\x05"
    " $ з таким номером вже iснує"_cp,
};

// The parameters of a text: "|" and line breaks separate them; a final break adds none.
std::vector<std::string> SplitParameters(std::string_view text) {
  // Example: "a|b\r\nc\n" gives "a", "b", "c"; "a||b" gives "a", "", "b"; empty text gives no
  // parameters.
  std::vector<std::string> params;
  std::string current;
  bool open = false;  // a line has started
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|' || c == '\n' || c == '\r') {
      params.push_back(std::move(current));
      current.clear();
      open = false;
      // A CR LF pair counts as one separator, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    current += c;
    open = true;
  }
  // Only an unfinished line adds a parameter, so "a|" yields just "a".
  if (open) params.push_back(std::move(current));
  return params;
}

// The template for `number` (step 3), before the fallback.
std::string ChooseTemplate(int number) {
  // Own text in all three variants maps to entry 0, a lone "$". Only the first parameter is shown,
  // e.g. "a|b" becomes "a".
  if (number == kMsgOwnText || number == kMsgOwnText + kMsgWarning ||
      number == kMsgOwnText + kMsgQuestion) {
    return std::string(kCatalogue[0]);
  }
  // Any other number below 1 gets no template and so the fallback.
  if (number < 1) return {};  // no entry below 1
  if (number <= 98) {
    // Numbers from kCatalogueSize up to 98 have no entry and fall back.
    if (number >= static_cast<int>(kCatalogueSize)) return {};
    return std::string(
        GetTextLangView(MsgLang(), kCatalogue[static_cast<std::size_t>(number)], false));
  }
  if (cLoadMsg && number <= 0xFFFF) {
    // The hook's text is cut to kHookMaxLen in case it returns more.
    std::string text = cLoadMsg(static_cast<unsigned short>(number), MsgLang() != 0, kHookMaxLen);
    if (text.size() > static_cast<std::size_t>(kHookMaxLen)) text.resize(kHookMaxLen);
    return text;
  }
  return {};  // the program carries no string resources
}

// Replaces the first "$" at or after `from` by `with`; returns false when there is none.
bool ReplaceFirstDollar(std::string& text, std::string_view with) {
  // The search always starts at the beginning of the text. With template "$ $" and parameters "x$"
  // and "y", the first gives "x$ $", the second fills the "$" it brought in, giving "xy $", and
  // step 6 leaves "xy  ".
  const std::size_t at = text.find('$');
  if (at == std::string::npos) return false;
  text.replace(at, 1, with);
  return true;
}

}  // namespace

std::string_view CatalogueEntry(int index) {
  // The entry is returned raw, with both language parts and their markers.
  if (index < 0 || index >= static_cast<int>(kCatalogueSize)) return {};
  return kCatalogue[static_cast<std::size_t>(index)];
}

std::string creat_msg(std::string_view text, int number) {
  // 1. Number 0: the text itself.
  if (number == 0) return std::string(text);
  // 2. The parameters.
  const std::vector<std::string> params = SplitParameters(text);
  // 3. The template.
  std::string result = ChooseTemplate(number);
  // 4. The fallback, with the parameters listed on a new line.
  if (result.empty()) {
    result = "Ошибка. Текст сообщения №"_cp;
    result += std::to_string(number);
    result += " отсутствует в ресурсах программы"_cp;
    // One "$" per parameter follows the "##", and a blank is put before every "$" in the result.
    // Two parameters "a" and "b" end as "## a b".
    if (!params.empty()) {
      result += "##";
      result.append(params.size(), '$');
      std::string spaced;
      spaced.reserve(result.size() + params.size());
      for (char c : result) {
        if (c == '$') spaced += ' ';
        spaced += c;
      }
      result.swap(spaced);
    }
  }
  // 5. Each parameter takes the first "$" left, searching from the start.
  for (const std::string& param : params) {
    // Parameters beyond the placeholders are dropped.
    if (!ReplaceFirstDollar(result, param)) break;
  }
  // 6. Placeholders left over become blanks.
  for (char& c : result) {
    if (c == '$') c = ' ';
  }
  return result;
}

void SetError(std::string text, int number) {
  // It always throws, so callers never continue past it.
  throw ZError(std::move(text), number);
}

std::string SystemErrorText(std::uint32_t code) {
  return platform::CurrentEnv().ErrorText(code);
}

void OutSystemError(std::string_view text) {
  // The error code is read first, before any other call can change it.
  const std::uint32_t code = platform::GetLastError();
  std::string system = SystemErrorText(code);
  // The last two characters are dropped from the system text; a text shorter than three characters
  // is dropped entirely.
  if (system.size() < 3) {
    system.clear();
  } else {
    system.resize(system.size() - 2);
  }
  char win[24];
  // For example, code 2 gives "[Win=00000002]", 14 characters, which fits the 24-byte buffer.
  std::snprintf(win, sizeof win, "[Win=%08X]", static_cast<unsigned>(code));
  system += win;
  std::string message;
  // With no caller text, the system text is the whole message. Otherwise it goes in parentheses
  // after "#". The result is thrown as own text rather than shown here.
  if (text.empty()) {
    message = std::move(system);
  } else {
    message.assign(text);
    message += "#(";
    message += system;
    message += ')';
  }
  throw ZError(std::move(message), kMsgOwnText);
}

void OutUnDefError(std::string_view text) {
  const std::uint32_t code = platform::GetLastError();
  std::string system;
  // Code 0 skips the lookup, so only the caller's text is shown. Unlike OutSystemError, no code is
  // appended and the window is shown at once instead of throwing.
  if (code != 0) {
    system = SystemErrorText(code);
    if (system.size() > 2) system.resize(system.size() - 2);
  }
  if (!system.empty()) {
    std::string message(text);
    message += "#(";
    message += system;
    message += ')';
    OutErr(message, kMsgOwnText);
  } else {
    OutErr(text, kMsgOwnText);
  }
}

namespace {

/// Shows `text` in a message window of `kind` (red when not `normal`), offering the
/// protocol files when at least one is named. Returns the modal result; stores the state of
/// the check box in `*boxTicked` and the three-way answer in `*answer` when those are given.
int ShowMsgWindow(std::uint8_t kind, bool normal, std::string text, std::string_view errLog = {},
                  std::string_view warLog = {}, bool* boxTicked = nullptr,
                  std::uint8_t* answer = nullptr) {
  // The window is built and destroyed per call; the check box and the answer are copied out after
  // ShowModal and before destruction.
  TDMessages window(kind, normal);
  window.text = std::move(text);
  window.hasProtocol = !errLog.empty() || !warLog.empty();
  window.errLog.assign(errLog);
  window.warLog.assign(warLog);
  const int result = window.ShowModal();
  if (boxTicked) *boxTicked = window.Ask.Checked;
  if (answer) *answer = window.answer;
  return result;
}

}  // namespace

void OutErr(std::string_view text, int number) {
  // kMsgSilent suppresses the window entirely.
  if (number == kMsgSilent) return;
  ShowMsgWindow(kWndError, true, creat_msg(text, number));
}

void OutErr(const ZError& error) {
  // The stored message and number go through creat_msg again, as for any direct call.
  OutErr(error.Message(), error.Number());
}

void OutErrLog(std::string_view text, int number, std::string_view errLog,
               std::string_view warLog) {
  if (number == kMsgSilent) return;
  ShowMsgWindow(kWndError, true, creat_msg(text, number), errLog, warLog);
}

void OutWar(std::string_view text, int number) {
  // Adding kMsgWarning makes kMsgOwnText select the warning own-text case in ChooseTemplate.
  ShowMsgWindow(kWndWarning, true, creat_msg(text, number + kMsgWarning));
}

void OutWarLog(std::string_view text, int number, std::string_view errLog,
               std::string_view warLog) {
  ShowMsgWindow(kWndWarning, true, creat_msg(text, number + kMsgWarning), errLog, warLog);
}

bool OutSel(std::string_view text, int number) {
  // Only the OK result counts as yes; Esc, No and closing all give false.
  return ShowMsgWindow(kWndQuestion, true, creat_msg(text, number + kMsgQuestion)) == mrOk;
}

bool OutSelRepeat(std::string_view text, int number) {
  // It is the same question, but shown in the red window.
  return ShowMsgWindow(kWndQuestion, false, creat_msg(text, number + kMsgQuestion)) == mrOk;
}

bool OutSelLog(std::string_view text, int number, std::string_view errLog,
               std::string_view warLog) {
  return ShowMsgWindow(kWndQuestion, true, creat_msg(text, number + kMsgQuestion), errLog,
                       warLog) == mrOk;
}

int SelVarAnswer(std::string_view text, int number) {
  // 3 is the window's own starting answer; it is returned unchanged when the window leaves it as
  // is.
  std::uint8_t answer = 3;
  ShowMsgWindow(kWndChoice, true, creat_msg(text, number + kMsgQuestion), {}, {}, nullptr, &answer);
  return answer;
}

int MRestNo(std::string_view text) {
  bool ticked = false;
  // The text is shown as given, without creat_msg.
  const int result = ShowMsgWindow(kWndAskBox, true, std::string(text), {}, {}, &ticked);
  // Bit 0 is OK and bit 1 the ticked box: OK with the box ticked gives 3, and cancel with it
  // ticked gives 2.
  return (result == mrOk ? 1 : 0) | (ticked ? 2 : 0);
}

}  // namespace qor::messages
