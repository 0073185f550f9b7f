#include "questionnaire/question_table.h"

namespace ostrivane {

// Row 7 asks for the "Maximum" baud rate on the screen but files it under
// "Maximus": the file keeps the label coordinators have always received.
const std::array<Question, kQuestionCount> QuestionTable{{
    {"Your BBS's Name: ", "Your BBS's Name: "},
    {"Your BBS's Phone Number (Include Areacode): ", "Your BBS's Phone Number: "},
    {"Your Voice Number (Include Areacode): ", "Your Voice Number: "},
    {"Street Address: ", "Street Address: "},
    {"City: ", "City: "},
    {"State: ", "State: "},
    {"Your BBS's Maximum Baud Rate: ", "Your BBS's Maximus Baud Rate: "},
    {"Your Frontend Mailer: ", "Your Frontend Mailer: "},
    {"Your Systems Flags: ", "Your Systems Flags: "},
    {"Computer Hardware (386-40, 486-33, ETC.): ", "Computer Hardware: "},
    {"Position Applying For: RC, NC, HUB, End Node: ", "Position Applying For: "},
    {"Preferred Password for the AREAFIX: ", "Preferred Password for the AREAFIX: "},
    {"Preferred Compression type (Only ZIP or ARJ): ", "Preferred Compression type: "},
}};

}  // namespace ostrivane
