#pragma once
// The network's own programs run beside the questionnaire in a test: binkd
// (one instance answering as the coordinator, one polling for the board) on
// the loopback, and crashmail tossing what arrived. Each process is started
// by the test, bounded in time, and ended by it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrivane::testing {

// The program's path on PATH, /usr/sbin or /usr/bin; empty when absent.
std::string FindInstalledProgram(const std::string& name);

// A port on 127.0.0.1 that nothing listened on a moment ago.
int FreeLoopbackPort();

// A child process with its standard output and error in a log file.
class PeerProcess {
 public:
  PeerProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
  ~PeerProcess();  // ends it if it still runs
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Its exit status, or nothing when the limit passed first (it is then
  // ended and reaped).
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  void Stop();  // SIGTERM, then SIGKILL after a while; reaped

 private:
  pid_t pid_ = -1;
};

// True once a connection to 127.0.0.1:port is taken, within the limit.
bool WaitForListener(int port, std::chrono::milliseconds limit);

// One *.MSG file of a netmail area, its fields as the stored message
// format lays them out.
struct StoredMessage {
  std::string from;
  std::string to;
  std::string subject;
  int originZone = 0, originNet = 0, originNode = 0;
  int destinationZone = 0, destinationNet = 0, destinationNode = 0;
  unsigned attributes = 0;
  std::string text;  // up to its NUL
};
std::optional<StoredMessage> ReadStoredMessage(const std::filesystem::path& path);

}  // namespace ostrivane::testing
