#include "questionnaire/failed_open_note.h"

#include <array>

#include "run/printable_text.h"
#include "questionnaire/script.h"

namespace ostrivane {
namespace {

struct OpenedFile {
  std::uint16_t site;
  std::string_view name;
  bool picture;
};

constexpr std::array<OpenedFile, 3> kOpenedFiles{{
    {call_site::kFirstPicture, kFirstPicture, true},
    {call_site::kSecondPicture, kSecondPicture, true},
    {call_site::kOpenApplication, kApplicationFileName, false},
}};

}  // namespace

std::optional<std::string> FailedOpenNote(const RunState& state, std::string_view directory,
                                          std::string_view installedPictures) {
  if (state.pendingErrorCode == 0 || !state.firstReport) return std::nullopt;
  for (const OpenedFile& file : kOpenedFiles) {
    if (state.firstReport->offset != file.site) continue;
    if (file.picture) {
      return "ostrivane: could not read the picture " + std::string(file.name) + " in " + PrintableText(directory) +
             " (the installed pictures are in " + PrintableText(installedPictures) + ")\n";
    }
    return "ostrivane: could not open " + std::string(file.name) + " for writing in " + PrintableText(directory) + "\n";
  }
  return std::nullopt;
}

}  // namespace ostrivane
