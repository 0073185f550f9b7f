#pragma once
// What every figure needs: where the programs are, and a scratch directory
// that holds the pictures and the answer files.

#include <array>
#include <filesystem>
#include <string>

#include "picture_cost.h"

namespace ostrivane::bench {

struct BenchSetup {
  std::string ostrivane;      // the executable, an absolute path
  std::string peerScript;     // bench/peer_questionnaire.sh
  std::string cursesCells;    // the ncurses column's program, curses_cells
  std::string scratch;        // holds introjvq.bsv, page2.bsv, answers.txt
  std::string answers;        // "x", "y", thirteen answer lines
  ScreenCells firstPicture;   // as the first key wait shows it
  ScreenCells secondPicture;  // with the Y/N question drawn over it
  int runs = 5;               // of each figure that does not say otherwise
  std::string beside;         // another build measured alternately with ours; empty: none

  bool hasBeside() const { return !beside.empty(); }
  // The same in a directory of its own under the scratch one, with its own
  // copies of the pictures and the answers: two runs at once in one
  // directory would share BBSAPP.TXT, which a run keeps locked, so the
  // second would end with an access error at its second picture.
  BenchSetup InOwnDirectory(const std::string& name) const {
    namespace fs = std::filesystem;
    BenchSetup own = *this;
    own.scratch = (fs::path(scratch) / name).string();
    fs::create_directories(own.scratch);
    for (const char* file : {"introjvq.bsv", "page2.bsv", "answers.txt"}) {
      fs::copy_file(fs::path(scratch) / file, fs::path(own.scratch) / file, fs::copy_options::overwrite_existing);
    }
    own.answers = own.scratch + "/answers.txt";
    return own;
  }
  // The same, with the build beside in ours's place.
  BenchSetup Beside() const {
    BenchSetup other = *this;
    other.ostrivane = beside;
    other.beside.clear();
    return other;
  }
};

inline constexpr const char* kYesNoQuestion = "Are you outside the United States? (Y/N) ";
inline constexpr int kYesNoRow = 6;
inline constexpr std::uint8_t kQuestionAttribute = 0x0A;  // light green on black
// The thirteen line inputs' prompts, in order.
inline constexpr std::array<const char*, 13> kPrompts = {
    "Your BBS's Name: ", "Your BBS's Phone Number (Include Areacode): ", "Your Voice Number (Include Areacode): ",
    "Street Address: ", "City: ", "State: ", "Your BBS's Maximum Baud Rate: ", "Your Frontend Mailer: ",
    "Your Systems Flags: ", "Computer Hardware (386-40, 486-33, ETC.): ",
    "Position Applying For: RC, NC, HUB, End Node: ", "Preferred Password for the AREAFIX: ",
    "Preferred Compression type (Only ZIP or ARJ): "};
inline constexpr const char* kFirstPrompt = kPrompts[0];
// The answers a scripted run gives, one a line input.
inline constexpr std::array<const char*, 13> kAnswers = {
    "Glimt's Funhouse", "555-0100", "555-0199", "12 Harbour Lane", "Springfield", "OH", "14400", "Mailer 2.1",
    "CM XA V32B", "486-33", "End Node", "hunter22", "ZIP"};

}  // namespace ostrivane::bench
