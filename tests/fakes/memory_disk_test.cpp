// The in-memory disk keeps the contract of the POSIX file layer it stands
// in for: each case runs on both, on real files in a scratch directory and
// in memory, and must come out the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "file_test_support.h"
#include "host/posix_files.h"
#include "memory_disk.h"

namespace ostrivane::testing {
namespace {

using Kind = HostFailure::Kind;

class Disk {
 public:
  virtual ~Disk() = default;
  virtual HostFiles& files() = 0;
  virtual std::string Path(const std::string& name) const = 0;
  virtual void Put(const std::string& name, const std::string& bytes) = 0;
  virtual std::optional<std::string> Contents(const std::string& name) const = 0;
};

class RealDisk final : public Disk {
 public:
  HostFiles& files() override { return files_; }
  std::string Path(const std::string& name) const override { return (scratch_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) override { WriteWholeFile(scratch_ / name, bytes); }
  std::optional<std::string> Contents(const std::string& name) const override {
    if (!std::filesystem::exists(scratch_ / name)) return std::nullopt;
    return ReadWholeFile(scratch_ / name);
  }

 private:
  ScratchDirectory scratch_;
  PosixFiles files_;
};

class InMemory final : public Disk {
 public:
  HostFiles& files() override { return disk_; }
  std::string Path(const std::string& name) const override { return std::string(MemoryDisk::kDirectory) + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) override { disk_.Put(name, bytes); }
  std::optional<std::string> Contents(const std::string& name) const override { return disk_.File(name); }

 private:
  MemoryDisk disk_;
};

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::optional<Kind> FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HostFailureError& error) {
    return error.failure().kind;
  }
  return std::nullopt;
}

class DiskContract : public ::testing::TestWithParam<bool> {
 protected:
  DiskContract() {
    if (GetParam()) {
      disk_ = std::make_unique<InMemory>();
    } else {
      disk_ = std::make_unique<RealDisk>();
    }
  }
  HostFiles& files() { return disk_->files(); }
  std::string Path(const std::string& name) const { return disk_->Path(name); }

  std::unique_ptr<Disk> disk_;
};

TEST_P(DiskContract, AMissingFileIsNotFoundForReadingAndCreatedEmptyForWriting) {
  EXPECT_EQ(FailureOf([&] { files().OpenForReading(Path("MISSING.TXT")); }), Kind::FileNotFound);
  EXPECT_EQ(disk_->Contents("MISSING.TXT"), std::nullopt);
  files().Close(files().OpenOrCreateForWriting(Path("NEW.TXT")));
  EXPECT_EQ(disk_->Contents("NEW.TXT"), "");
}

TEST_P(DiskContract, OpeningAnExistingFileForWritingKeepsItsBytes) {
  disk_->Put("OLD.TXT", "kept");
  files().Close(files().OpenOrCreateForWriting(Path("OLD.TXT")));
  EXPECT_EQ(disk_->Contents("OLD.TXT"), "kept");
}

TEST_P(DiskContract, WritesStartAtByteZeroCutOnlyWhenToldAndAppendAfterTheEnd) {
  disk_->Put("APP.TXT", "an older and longer application");
  const HostFiles::Handle handle = files().OpenOrCreateForWriting(Path("APP.TXT"));
  EXPECT_EQ(files().Write(handle, Bytes("NEW")), 3u);
  EXPECT_EQ(disk_->Contents("APP.TXT"), "NEWolder and longer application");
  files().Truncate(handle);
  EXPECT_EQ(disk_->Contents("APP.TXT"), "NEW");
  files().SeekToEnd(handle);
  EXPECT_EQ(files().Write(handle, Bytes(" line")), 5u);
  EXPECT_FALSE(files().IsCharacterDevice(handle));
  files().Close(handle);
  EXPECT_EQ(disk_->Contents("APP.TXT"), "NEW line");
}

TEST_P(DiskContract, ReadsGiveTheBytesInTurnAndFewerAtTheEnd) {
  disk_->Put("PICTURE.BSV", "0123456789");
  const HostFiles::Handle handle = files().OpenForReading(Path("PICTURE.BSV"));
  std::uint8_t buffer[6] = {};
  EXPECT_EQ(files().Read(handle, buffer), 6u);
  EXPECT_EQ(std::string(buffer, buffer + 6), "012345");
  EXPECT_EQ(files().Read(handle, buffer), 4u);
  EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
  EXPECT_EQ(files().Read(handle, buffer), 0u);
  files().Close(handle);
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskContract, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "MemoryDisk" : "PosixFiles"); });

}  // namespace
}  // namespace ostrivane::testing
