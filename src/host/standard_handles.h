#pragma once
// The three standard handles as the run expects to find them.

namespace ostrivane {

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that
// no later open (the signal wake-up, a picture) takes their numbers and is
// then read or written as a standard handle. A closed standard input reads
// as empty; a closed standard output takes everything and keeps nothing.
// Call it before anything else opens a descriptor. Throws HostSetUpFailure.
void OpenClosedStandardHandles();

}  // namespace ostrivane
