#pragma once
// The download component's fixture: a program's folder, a loopback server, and the component
// with its reports recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "download/Download.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

namespace zelvano::test {

// What the component reported: a reason of its socket hook (HR_Connect, HR_ReadCount,
// HR_SocketClose) or the bytes of its monitor.
enum class ReportKind { Connect, ReadCount, SocketClose, Monitor };

struct Report {
  ReportKind kind;
  std::int64_t total;
  std::int64_t done;
};

inline std::string Content(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned value = 12345;
  for (auto& byte : bytes) byte = static_cast<char>((value = value * 1103515245 + 12345) >> 16);
  return bytes;
}

// A port on which nothing listens any more.
inline int ClosedPort() {
  LoopbackServer probe;
  probe.Start();
  return probe.Port();
}

class DownloadTest : public ::testing::Test {
 protected:
  const std::string content_ = Content(123457);
  test::TempFolder folder_;
  LoopbackServer server_;
  download::Download download_;
  std::vector<Report> reports_;
  download::TransferResult result_;  // of the last fetch

  void SetUp() override {
    download_.DownloadNomeArq = "Programa.exe";
    download_.DownloadDest = folder_.WithSeparator();
    download_.OnHookStatus = [this](download::THookSocketReason reason, std::int64_t total,
                                    std::int64_t done) {
      const ReportKind kind = reason == download::THookSocketReason::HR_Connect     ? ReportKind::Connect
                              : reason == download::THookSocketReason::HR_ReadCount ? ReportKind::ReadCount
                                                                                    : ReportKind::SocketClose;
      reports_.push_back({kind, total, done});
    };
    download_.OnHookMonitor = [this](std::int64_t total, std::int64_t done) {
      reports_.push_back({ReportKind::Monitor, total, done});
    };
  }

  void Fetch(const std::string& path) {
    download_.DownloadUrl = server_.Url(path);
    result_ = download_.StartDownload();
  }
  // The message of the exception that fetching `path` must raise.
  std::string FetchError(const std::string& path) {
    try {
      Fetch(path);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    ADD_FAILURE() << "expected an exception";
    return {};
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(folder_.Path() / name); }
  std::string Final() const { return folder_.Read("Programa.exe"); }
  std::string Part() const { return folder_.Read("Programa.exe.part"); }
  const Report* First(ReportKind kind) const {
    for (const auto& report : reports_)
      if (report.kind == kind) return &report;
    return nullptr;
  }
};

}  // namespace zelvano::test
