#include "questionnaire/help_text.h"

#include "questionnaire/script.h"

namespace ostrivane {

std::string HelpText(const ProgramFacts& facts) {
  std::string text(kUsage);
  text += "\nApplies for a node number of the message network: shows a title picture,\n"
          "asks whether the board is outside the United States and ";
  text += std::to_string(kQuestionCount);
  text += " questions\nabout it, and writes the answers to ";
  text += kApplicationFileName;
  text += " in the current directory.\n"
          "The closing screen says to rename that file and send it to the network\n"
          "coordinator at ";
  text += facts.coordinatorAddress;
  text += ".\n\nRun it in the board's directory: it reads ";
  text += kFirstPicture;
  text += " and ";
  text += kSecondPicture;
  text += " there\n(copies are installed in ";
  text += facts.picturesDirectory;
  text +=
      ").\n"
      "With standard input redirected from an answers file (in the locale's\n"
      "charset; bytes that are not are taken as code page 437): one byte for the\n"
      "title picture, Y or N on a line of its own, then one answer a line.\n"
      "\n"
      "  --outbound DIR after a normal ending, also write the renamed copy and hand\n"
      "                 it with a netmail message to the board's mailer: a packet\n"
      "                 and a flow file for the coordinator in the outbound DIR\n"
      "                 (checked before the first question)\n"
      "  --binkd-config FILE\n"
      "                 the same, into the coordinator's zone's outbound folder\n"
      "                 of the board's binkd configuration FILE\n"
      "  --hand-over-only\n"
      "                 with either: hand the BBSAPP.TXT already here over, and\n"
      "                 ask nothing\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and the built-in addresses, and exit\n"
      "\n"
      "Exit status: 0 for a whole run and for Ctrl-C; 1 for an error report, for\n"
      "answers that end before the last question and for a failed hand-over;\n"
      "2 for a wrong argument.\n"
      "\n"
      "See ostrivane(1).\n";
  return text;
}

}  // namespace ostrivane
