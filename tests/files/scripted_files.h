#pragma once
// A file system in memory that fails where a test tells it to: for the
// failures a real file system cannot be made to give on demand (a refused
// write, a failed seek or close, a failing step of the open).

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/host_files.h"

namespace ostrivane::testing {

class ScriptedFiles : public HostFiles {
 public:
  // The next call of this operation ("open", "close", "truncate", "write",
  // "seek") fails so; several failures of one operation come in turn.
  void FailNext(const std::string& operation, HostFailure failure) { failures_.emplace_back(operation, failure); }
  // The next write takes only this many bytes.
  void AcceptOnly(std::size_t count) { acceptOnly_ = count; }

  std::string CurrentDirectory() override { return "/fake"; }
  std::string FindExisting(const std::string& path) override { return path; }

  Handle OpenForReading(const std::string& path) override { return NewHandle("read " + path); }
  Handle OpenOrCreateForWriting(const std::string& path) override { return NewHandle("open " + path); }

  std::size_t Read(Handle, std::span<std::uint8_t>) override { return 0; }

  std::size_t Write(Handle handle, std::span<const std::uint8_t> bytes) override {
    Record("write " + std::to_string(bytes.size()), "write");
    Expect(handle);
    const std::size_t taken = std::min(bytes.size(), acceptOnly_.value_or(bytes.size()));
    acceptOnly_.reset();
    contents.append(reinterpret_cast<const char*>(bytes.data()), taken);
    return taken;
  }
  void Truncate(Handle handle) override {
    Record("truncate", "truncate");
    Expect(handle);
    contents.clear();
  }
  void SeekToEnd(Handle handle) override {
    Record("seek", "seek");
    Expect(handle);
  }
  void Close(Handle handle) override {
    Expect(handle);
    open.erase(handle);  // gone even when the close reports a failure
    Record("close", "close");
  }
  bool IsCharacterDevice(Handle) override { return characterDevice; }

  std::vector<std::string> calls;  // every call in order, with its path or byte count
  std::set<Handle> open;
  std::string contents;  // what the writes took, after the last cut
  bool characterDevice = false;
  int misusedHandles = 0;

 private:
  Handle NewHandle(const std::string& call) {
    const std::string operation = call.substr(0, call.find(' '));
    Record(call, operation == "read" ? "open" : operation);
    const Handle handle = next_++;
    open.insert(handle);
    return handle;
  }
  void Record(const std::string& call, const std::string& operation) {
    calls.push_back(call);
    const auto failure = std::find_if(failures_.begin(), failures_.end(),
                                      [&](const auto& entry) { return entry.first == operation; });
    if (failure == failures_.end()) return;
    HostFailure what = failure->second;
    failures_.erase(failure);
    // A host tells, with a failure on an open file, what kind of unit it is.
    if (operation != "open") what.diskUnit = !characterDevice;
    calls.back() += " failed";
    throw HostFailureError(what);
  }
  void Expect(Handle handle) {
    if (!open.contains(handle)) ++misusedHandles;
  }

  std::vector<std::pair<std::string, HostFailure>> failures_;
  std::optional<std::size_t> acceptOnly_;
  Handle next_ = 10;
};

inline HostFailure FailureOfKind(HostFailure::Kind kind, bool sharing = false) {
  HostFailure failure;
  failure.kind = kind;
  failure.sharingViolation = sharing;
  return failure;
}

}  // namespace ostrivane::testing
