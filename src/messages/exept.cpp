// Constructors of the base file library's exception.
#include "messages/exept.hpp"

namespace qor::messages {

TZExcept::TZExcept(int number, const char* text)
    : platform::Exception(std::string(), number), ResNum(0), Text(text ? text : ""), Code(number) {}

TZExcept::TZExcept(int resourceNumber, int number, const char* text)
    : platform::Exception(std::string(), number),  // the program carries no string resources
      ResNum(resourceNumber),
      Text(text ? text : ""),
      Code(static_cast<int>((static_cast<unsigned>(resourceNumber) << 16) |
                            static_cast<unsigned>(number))) {}

TZExcept::TZExcept(int number, std::string text)
    : platform::Exception(text, number), ResNum(0), Text(std::move(text)), Code(number) {}

}  // namespace qor::messages
