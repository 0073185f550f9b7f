// The host failure tables, each as a table of failures and the error raised.

#include "base/failure_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"

namespace ostrivane {
namespace {

using Kind = HostFailure::Kind;

HostFailure Plain(Kind kind) {
  HostFailure failure;
  failure.kind = kind;
  return failure;
}

HostFailure Sharing() {
  HostFailure failure = Plain(Kind::AccessDenied);
  failure.sharingViolation = true;
  return failure;
}

HostFailure Device(int code, bool disk = true) {
  HostFailure failure;
  failure.deviceFailure = code;
  failure.diskUnit = disk;
  return failure;
}

HostFailure OnCharacterDevice(HostFailure failure) {
  failure.diskUnit = false;
  return failure;
}

struct Case {
  std::string name;
  HostFailure failure;
  int expected;  // 0: no error
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The device-level rows every table shares.
std::vector<Case> DeviceCases() {
  return {
      {"write protected", Device(0), 70},
      {"unit not valid", Device(1), 68},
      {"not ready on a disk", Device(2, true), 71},
      {"not ready on a character device", Device(2, false), 24},
      {"media type on a disk", Device(7, true), 72},
      {"media type on a character device", Device(7, false), 57},
      {"out of paper", Device(9, false), 27},
      {"write fault", Device(10, false), 25},
      {"sector not found", Device(8), 57},
      {"general failure", Device(12), 57},
      {"plain I/O error", Plain(Kind::IoError), 57},
  };
}

class DeviceFailureTable : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceFailureTable, RaisesTheFirstMatchingRow) {
  EXPECT_EQ(ErrorForDeviceFailure(GetParam().failure), GetParam().expected);
}

std::vector<Case> DeviceTableCases() {
  std::vector<Case> cases = DeviceCases();
  // The sharing row comes first, whatever the code.
  HostFailure sharedNotReady = Device(2);
  sharedNotReady.sharingViolation = true;
  cases.push_back({"sharing before not ready", sharedNotReady, 70});
  HostFailure sharedPaper = Device(9, false);
  sharedPaper.sharingViolation = true;
  cases.push_back({"sharing before out of paper", sharedPaper, 70});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceFailureTable, ::testing::ValuesIn(DeviceTableCases()),
                         [](const auto& info) { return testing::WordsName(info.param.name); });

class ReadOpenTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReadOpenTable, RaisesItsRow) { EXPECT_EQ(ErrorForReadOpen(GetParam().failure), GetParam().expected); }

std::vector<Case> ReadOpenCases() {
  std::vector<Case> cases{
      {"path not found", Plain(Kind::PathNotFound), 76},
      {"sharing violation", Sharing(), 70},
      {"access denied", Plain(Kind::AccessDenied), 75},
      {"file not found", Plain(Kind::FileNotFound), 53},
      {"too many open files", Plain(Kind::TooManyOpenFiles), 67},
      {"no directory entry", Plain(Kind::NoDirectoryEntry), 53},
      {"anything else", Plain(Kind::Other), 53},
      {"name too long for the host", Plain(Kind::BadName), 64},
  };
  for (const Case& device : DeviceCases()) cases.push_back(device);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadOpenTable, ::testing::ValuesIn(ReadOpenCases()),
                         [](const auto& info) { return testing::WordsName(info.param.name); });

struct StepCase {
  std::string name;
  OutputOpenStep step;
  HostFailure failure;
  int expected;  // 0: no error, the file is to be created
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class OutputOpenTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(OutputOpenTable, RaisesTheRowOfItsStep) {
  const auto error = ErrorForOutputOpen(GetParam().step, GetParam().failure);
  EXPECT_EQ(error.value_or(0), GetParam().expected);
}

std::vector<StepCase> OutputOpenCases() {
  using Step = OutputOpenStep;
  std::vector<StepCase> cases{
      {"first open: path not found", Step::FirstOpen, Plain(Kind::PathNotFound), 76},
      {"first open: file not found creates", Step::FirstOpen, Plain(Kind::FileNotFound), 0},
      {"first open: sharing", Step::FirstOpen, Sharing(), 70},
      {"first open: access denied", Step::FirstOpen, Plain(Kind::AccessDenied), 75},
      {"first open: too many open files", Step::FirstOpen, Plain(Kind::TooManyOpenFiles), 67},
      {"first open: anything else", Step::FirstOpen, Plain(Kind::Other), 67},
      {"first open: name too long", Step::FirstOpen, Plain(Kind::BadName), 64},
      {"create: no directory entry", Step::Create, Plain(Kind::NoDirectoryEntry), 67},
      {"create: access denied", Step::Create, Plain(Kind::AccessDenied), 75},
      {"create: access denied even when shared", Step::Create, Sharing(), 75},
      {"create: file not found", Step::Create, Plain(Kind::FileNotFound), 53},
      {"create: path not found is any other", Step::Create, Plain(Kind::PathNotFound), 67},
      {"create: too many open files", Step::Create, Plain(Kind::TooManyOpenFiles), 67},
      {"create: anything else", Step::Create, Plain(Kind::Other), 67},
      {"create: name too long", Step::Create, Plain(Kind::BadName), 64},
      {"after create: sharing", Step::OpenAfterCreate, Sharing(), 70},
      {"after create: access denied", Step::OpenAfterCreate, Plain(Kind::AccessDenied), 75},
      {"after create: file not found", Step::OpenAfterCreate, Plain(Kind::FileNotFound), 53},
      {"after create: too many open files", Step::OpenAfterCreate, Plain(Kind::TooManyOpenFiles), 67},
      {"after create: anything else", Step::OpenAfterCreate, Plain(Kind::Other), 67},
  };
  for (Step step : {Step::FirstOpen, Step::Create, Step::OpenAfterCreate}) {
    for (const Case& device : DeviceCases()) {
      cases.push_back({"device at step " + std::to_string(static_cast<int>(step)) + ": " + device.name, step,
                       device.failure, device.expected});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputOpenTable, ::testing::ValuesIn(OutputOpenCases()),
                         [](const auto& info) { return testing::WordsName(info.param.name); });

class ChannelTransferTable : public ::testing::TestWithParam<Case> {};

TEST_P(ChannelTransferTable, RaisesItsRow) {
  EXPECT_EQ(ErrorForChannelTransfer(GetParam().failure), GetParam().expected);
}

std::vector<Case> ChannelTransferCases() {
  std::vector<Case> cases{
      {"refused on a disk file", Plain(Kind::AccessDenied), 75},
      {"any refusal on a disk file", Plain(Kind::Other), 75},
      {"sharing on a disk file", Sharing(), 70},
      {"refused on a character device", OnCharacterDevice(Plain(Kind::AccessDenied)), 57},
      {"sharing on a character device", OnCharacterDevice(Sharing()), 57},
  };
  for (const Case& device : DeviceCases()) cases.push_back(device);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, ChannelTransferTable, ::testing::ValuesIn(ChannelTransferCases()),
                         [](const auto& info) { return testing::WordsName(info.param.name); });

TEST(ShortWrite, IsDiskFullOnADiskAndAnIoErrorOnADevice) {
  EXPECT_EQ(ErrorForShortWrite(false), 61);
  EXPECT_EQ(ErrorForShortWrite(true), 57);
}

}  // namespace
}  // namespace ostrivane
