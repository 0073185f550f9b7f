#pragma once
// The one failure of the hand-over to the board's mailer. Its text is for
// standard error, after "ostrivane: ".

#include <stdexcept>
#include <string>

namespace ostrivane {

class HandOverError : public std::runtime_error {
 public:
  // What a caller may act on; most failures only tell why.
  enum class Cause : unsigned char { Other, NameTaken };

  explicit HandOverError(const std::string& why, Cause cause = Cause::Other) : std::runtime_error(why), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

}  // namespace ostrivane
