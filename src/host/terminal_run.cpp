/*
 * Builds the parts of a run over one another, then tells the keyboard about the display's start-up
 * questions and gives the repeat probe a short time to be answered.
 */
#include "host/terminal_run.h"

#include <utility>

#include "host/terminal_facts_reader.h"

namespace ostrivane {

namespace {

// The keys are spelt in the charset the display writes in; a run without a
// keyboard need not load the locale at all.
KeyDecoderOptions KeysSpeltAsTheDisplayWrites(const TerminalDevice& device, const TerminalDisplay& display) {
  if (!device.hasKeyboard()) return {};
  return display.present() ? display.profile().keys : ProfileFromFacts(ReadTerminalFacts(-1)).keys;
}

}  // namespace

// Members are built in the order they are declared: the decoder options come from display_, so it
// must stay ahead of keyEvents_.
TerminalRun::TerminalRun(StandardInput::ChooseCharset answersCharset, TerminalChoice choice, int standardInputFd,
                         int standardOutputFd)
    : device_(choice),
      loop_(device_.keyboardFd()),
      display_(device_, loop_),
      console_(display_, standardOutputFd),
      session_(display_, console_, *this),
      keyEvents_(device_, loop_, KeysSpeltAsTheDisplayWrites(device_, display_), session_, display_),
      input_(loop_, standardInputFd, [this] { session_.ShowNow(); }, std::move(answersCharset)) {
  loop_.AttachSession(&session_);
  keyEvents_.KeysOneAtATime(display_.lineMode());
  // Has to precede the reading below, or the decoder would not be told to expect answer strings.
  keyEvents_.AwaitAnswers(display_.questionsSent());
  if (display_.awaitingRepeatProbe()) {
    // The strict limit keeps other outstanding answers from delaying the first picture.
    keyEvents_.ReadRepliesWithin([this] { return !display_.awaitingRepeatProbe(); }, kRepeatProbeWait);
  }
}

TerminalRun::~TerminalRun() { loop_.AttachSession(nullptr); }

void TerminalRun::ReadLateAnswers() {
  keyEvents_.ReadRepliesUntil([this] { return !display_.awaitingReplies(); }, kLateReplyWait);
}

}  // namespace ostrivane
