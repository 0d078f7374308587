#pragma once
// The one exception type of the program. A Failure travels up to the event
// that started the work, where the dispatcher shows its text and the program
// goes on; it is never used for ordinary control flow.

#include <stdexcept>
#include <string>

namespace tw {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tw
