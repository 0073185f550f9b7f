#include "mailer/access_rules.h"

#include <algorithm>

namespace ostrivane {
namespace {

// The owner's, the group's or the others' bit of a kind (4 read, 1 enter).
bool Grants(const MailerUser& user, const Access& access, unsigned bit) {
  if (access.owner == user.id) return (access.mode & (bit << 6)) != 0;
  if (std::find(user.groups.begin(), user.groups.end(), access.group) != user.groups.end()) {
    return (access.mode & (bit << 3)) != 0;
  }
  return (access.mode & bit) != 0;
}

}  // namespace

bool MayRead(const MailerUser& user, const std::vector<Access>& folders, const Access& file) {
  if (user.id == 0) return true;
  for (const Access& folder : folders) {
    if (!Grants(user, folder, 1)) return false;
  }
  return Grants(user, file, 4);
}

Access NewOutboundAccess(const Access& outbound, unsigned user) {
  // Run by root, the program gives the mailer's own folder files of its own.
  const unsigned owner = user == 0 ? outbound.owner : user;
  return {owner, outbound.group, 0600u | (outbound.mode & 0060u)};
}

Access CopyAccess(const Access& outbound, unsigned user) {
  if (outbound.owner == user) return {user, kGroupAsMade, 0600u};
  return {user, outbound.group, 0640u};
}

}  // namespace ostrivane
