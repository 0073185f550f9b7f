#include "questionnaire/closing_instructions.h"

namespace ostrivane {

std::array<ByteString, 8> ClosingInstructions(std::string_view coordinatorAddress,
                                              std::string_view temporaryAkaAddress) {
  return {
      ByteString("Remember to rename BBSAPP.TXT to your first 5 letters of your BBS"),
      ByteString("For example if your BBS is named Glimt's Funhouse, then rename BBSAPP.TXT"),
      ByteString("to GLIMT.TXT, then send it to ").append(coordinatorAddress),
      ByteString("as soon as possible! The sooner you get the file to us, the sooner"),
      ByteString("we will get the echos to you! If you want MAIL NOW, please add the "),
      ByteString("AKA '").append(temporaryAkaAddress).append("' to your addresses!"),
      ByteString(),
      ByteString("Thanks for using Ostrivane!"),
  };
}

}  // namespace ostrivane
