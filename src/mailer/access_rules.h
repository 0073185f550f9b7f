#pragma once
// Who the mailer is and what it may read: the outbound's owner, in the
// outbound's group and its own groups, and the owner, group and mode the
// program gives what it puts before it.

#include <vector>

#include "mailer/mailer_files.h"

namespace ostrivane {

// A file the program makes keeps the group it gets by being made.
inline constexpr unsigned kGroupAsMade = ~0u;

struct MailerUser {
  unsigned id = 0;
  std::vector<unsigned> groups;
};

// Whether the user may enter each of the folders and read the file in the
// last of them.
bool MayRead(const MailerUser& user, const std::vector<Access>& folders, const Access& file);

// A new file of the outbound: the folder's group, and the group's read and
// write where the folder grants them to its group; the folder's owner when
// root makes it.
Access NewOutboundAccess(const Access& outbound, unsigned user);
// The renamed copy: the owner's alone, and the outbound's group may read it
// too when the outbound is another user's.
Access CopyAccess(const Access& outbound, unsigned user);

}  // namespace ostrivane
