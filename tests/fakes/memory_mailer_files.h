#pragma once
// MailerFiles over two maps of names to files, with what a test asks for:
// names that are no ordinary file, a full disk, a name that cannot be
// written, processes that run, and a run's directory that can no longer
// be named.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "mailer/access_rules.h"
#include "mailer/hand_over_error.h"
#include "mailer/mailer_files.h"

namespace ostrivane::testing {

class MemoryMailerFiles final : public MailerFiles {
 public:
  struct File {
    ByteString bytes;
    Access access;
    bool operator==(const File&) const = default;
  };
  struct Folder {
    std::string path;
    Access access;
    bool writable = true;
    std::map<std::string, File> files;
    std::set<std::string> unordinary;  // a link, a FIFO or a device under the name
  };

  Folder run{"/srv/bbs", {1000, 1000, 0755}, true, {}, {}};
  Folder outbound{"/ftn/out", {1000, 1000, 0755}, true, {}, {}};
  std::vector<Access> above{{0, 0, 0755}, {0, 0, 0755}};  // "/" and "/srv"
  unsigned user = 1000;
  long process = 4242;
  std::string host = "board";
  std::set<long> running;
  std::map<unsigned, std::vector<unsigned>> groups{{1000, {1000}}};
  std::optional<std::size_t> spaceLeft;  // more bytes written in all fail with ENOSPC, before any file takes its name
  std::set<std::string> unwritable;      // writing these names fails
  bool pathLeadsElsewhere = false;
  std::vector<std::string> renamed;      // each name given, in order

  Folder& In(Place place) { return place == Place::Outbound ? outbound : run; }
  File& At(Place place, const std::string& name) { return In(place).files.at(name); }
  bool Has(Place place, const std::string& name) { return In(place).files.contains(name); }

  std::string PathOf(Place place) override {
    if (place == Place::RunDirectory && pathLeadsElsewhere) throw HandOverError("the current directory's path leads elsewhere now");
    return In(place).path;
  }
  Access AccessOf(Place place) override { return In(place).access; }
  bool CanWrite(Place place) override { return In(place).writable; }
  std::vector<Access> FoldersDownTo(Place place) override {
    if (place == Place::Outbound) return {outbound.access};
    std::vector<Access> folders = above;
    folders.push_back(run.access);
    return folders;
  }
  std::vector<std::string> Names(Place place) override {
    std::vector<std::string> names;
    for (const auto& [name, file] : In(place).files) names.push_back(name);
    for (const std::string& name : In(place).unordinary) names.push_back(name);
    return names;
  }
  std::optional<Access> FileAccess(Place place, const std::string& name) override {
    Refuse(place, name);
    const auto found = In(place).files.find(name);
    if (found == In(place).files.end()) return std::nullopt;
    return found->second.access;
  }
  std::optional<ByteString> Read(Place place, const std::string& name, std::size_t limit) override {
    Refuse(place, name);
    const auto found = In(place).files.find(name);
    if (found == In(place).files.end()) return std::nullopt;
    if (found->second.bytes.size() > limit) throw HandOverError(name + " is larger than " + std::to_string(limit) + " bytes");
    return found->second.bytes;
  }
  void CreateWhole(Place place, const NewFile& file) override {
    Take(file);
    if (In(place).files.contains(file.name) || In(place).unordinary.contains(file.name)) {
      throw HandOverError(file.name + ": File exists", HandOverError::Cause::NameTaken);
    }
    Give(place, file);
  }
  void ReplaceWhole(Place place, std::span<const NewFile> written) override {
    for (const NewFile& file : written) Take(file);
    for (const NewFile& file : written) Give(place, file);
  }
  bool ReplaceIfStill(Place place, const ByteString& expected, const NewFile& file) override {
    const auto found = In(place).files.find(file.name);
    if (found == In(place).files.end() || found->second.bytes != expected) return false;
    Take(file);
    Give(place, file);
    return true;
  }
  void Remove(Place place, const std::string& name) override { In(place).files.erase(name); }
  long ProcessId() override { return process; }
  std::string HostName() override { return host; }
  unsigned UserId() override { return user; }
  bool ProcessRuns(long processId) override { return processId == process || running.contains(processId); }
  std::vector<unsigned> GroupsOf(unsigned of) override {
    const auto found = groups.find(of);
    return found == groups.end() ? std::vector<unsigned>{} : found->second;
  }

 private:
  void Refuse(Place place, const std::string& name) {
    if (In(place).unordinary.contains(name)) throw HandOverError(name + " is no ordinary file");
  }
  void Take(const NewFile& file) {
    if (unwritable.contains(file.name)) throw HandOverError(file.name + ": Permission denied");
    if (spaceLeft) {
      if (file.bytes.size() > *spaceLeft) throw HandOverError(file.name + ": No space left on device");
      *spaceLeft -= file.bytes.size();
    }
  }
  void Give(Place place, const NewFile& file) {
    Access access = file.access;
    if (access.group == kGroupAsMade) access.group = In(place).access.group;
    In(place).files[file.name] = {file.bytes, access};
    renamed.push_back(file.name);
  }
};

}  // namespace ostrivane::testing
