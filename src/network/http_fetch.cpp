/*
 * Fetches web files through a transfer function found in a separate module, and turns its outcomes
 * into replies and messages for the user. HttpGetInto is the core that the other two fetches
 * share: it repeats the transfer while the user asks for it and marks error pages as failures.
 * HttpGet gives it a sink that fills a string, HttpGetFile one that fills a file, which is
 * committed at the end.
 */
#include "network/http_fetch.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/program_modules.h"
#include "foundation/text.h"
#include "network/http_transfer.h"

namespace orvane {
namespace {

constexpr int kNotFoundStatus = 404;

// Loaded on first use; null where it cannot be.
TransferEntry LoadTransfer() {
  // The lookup runs once, even when several threads arrive together. A failure is kept as well:
  // later calls get the same null without another try.
  static const auto transfer =
      reinterpret_cast<TransferEntry>(FindModuleEntry(kNetworkModuleFile, kNetworkModuleEntry, "network access"));
  return transfer;
}

bool UserWantsRetry(const std::string& url) {
  const std::string text = Format(
      "Could not access web file:\"%s\"\n  If your Internet access is by dial up modem connection,you should establish "
      "that connection now and select retry.",
      url);
  return Answer::kRetry == ShowMessage({.text = text,
                                        .buttons = MessageButtons::kRetryCancel,
                                        .safeAnswer = Answer::kCancel,
                                        .title = "No Internet Connection"});
}

}  // namespace

HttpReply HttpGetInto(const std::string& url, const Settings& settings, const FetchHooks& hooks, const BodySink& sink) {
  const TransferEntry transfer = LoadTransfer();
  if (!transfer) return {};
  // The transfer reports byte counts only, so the progress text is made here from them, and the
  // caller's own `received` is called after it.
  FetchHooks told = hooks;
  if (hooks.progress) {
    told.received = [&hooks](int64_t bytes) {
      hooks.progress("Received " + FormatByteSize(bytes));
      if (hooks.received) hooks.received(bytes);
    };
  }
  HttpReply reply;
  TransferOutcome outcome;
  do {
    // Each try starts with a blank reply. The sink is not rewound: without a connection no success
    // status came, and only a success's body is written to it.
    reply = {};
    outcome = transfer(url, settings, told, sink, reply);
    // Tested before the outcome, because a transfer aborted before any status arrived also counts
    // as kNoConnection and would bring up the retry question.
    if (hooks.canceled && hooks.canceled()) return {};
  } while (outcome == TransferOutcome::kNoConnection && UserWantsRetry(url));
  if (outcome == TransferOutcome::kBroken) MsgBoxF("Could not read web file:\"%s\"\n.", url);
  if (reply.complete && IsHttpErrorPage(reply.body)) {
    reply.complete = false;
    reply.errorStatus = kNotFoundStatus;
  }
  return reply;
}

HttpReply HttpGet(const std::string& url, const Settings& settings, const FetchHooks& hooks, int64_t largestSize) {
  std::string body;
  HttpReply reply = HttpGetInto(url, settings, hooks,
                                {.write =
                                     [&body](std::string_view block) {
                                       body += block;
                                       return true;
                                     },
                                 .largestSize = largestSize});
  // Until here `reply.body` holds at most the start kept for the error page test. What the sink
  // gathered replaces it, also when the transfer ended early.
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpGetFile(const std::string& url, const std::string& path, const Settings& settings,
                      const FetchHooks& hooks, const FileDownload& download) {
  SafeFileWriter file(path);
  if (!file.Good()) {
    MsgBoxF("Could not open tranferred file: %s", path);
    return {.writeFailed = true};
  }
  HttpReply reply = HttpGetInto(url, settings, hooks,
                                {.write =
                                     [&file](std::string_view block) {
                                       file.Write(block);
                                       return file.Good();
                                     },
                                 .largestSize = download.largestSize});
  if (reply.tooLarge) {
    MsgBoxF("The server sent more than %s as \"%s\": the download is refused.", FormatByteSize(download.largestSize),
            url);
    return reply;
  }
  if (reply.complete && download.accept && !download.accept(reply)) reply.complete = false;
  // Two cases go on from here: a complete reply, which still has to be committed, and one that
  // stopped because the file refused a block, which shares the message of a failed commit.
  if (!reply.complete && !reply.writeFailed) return reply;
  if (reply.complete && file.Commit()) return reply;
  MsgBoxF("Trouble writing file!\n\n   Disk full?  Permission problem?");
  reply.complete = false;
  reply.writeFailed = true;
  return reply;
}

std::string LibraryUrl(std::string_view name) {
  const std::string scheme = IsPrefixNoCase("https:", name) ? "https:" : "http:";
  if (IsPrefixNoCase(scheme, name))
    name.remove_prefix(std::min(name.find_first_not_of("/\\", scheme.size()), name.size()));
  return scheme + "//" + ReplaceAll(name, "\\", "/");
}

// Hidden names are refused: such files steer other programs.
std::string DownloadFileName(std::string_view url) {
  const std::string name = FileNameOf(url);
  return name.starts_with('.') ? std::string() : name;
}

bool IsHttpErrorPage(std::string_view body) {
  constexpr size_t kLinesExamined = 10;
  if (!IsPrefixNoCase("<!DOCTYPE HTML PUBLIC", body)) return false;
  std::vector<std::string_view> lines = SplitLines(body);
  lines.resize(std::min(lines.size(), kLinesExamined));
  return std::ranges::any_of(lines, [](std::string_view line) {
    return IsPrefixNoCase("<title>", line) && ContainsNoCase(line, "Not Found") &&
           (ContainsNoCase(line, "400") || ContainsNoCase(line, "404") || ContainsNoCase(line, "Error"));
  });
}

bool IsHtmlText(std::string_view body) {
  return IsPrefixNoCase("<!DOCTYPE HTML", body) || IsPrefixNoCase("<html>", body);
}

std::string FormatByteSize(int64_t bytes) {
  constexpr double kStep = 1024;
  if (bytes < kStep) return Format("%d bytes", bytes);
  double size = bytes / kStep;
  const char* prefix = "KMGTPE";
  // The unit changes at 1000, not 1024: 1,024,000 bytes are 1000 KB and read "0.98 MB". The
  // largest int64_t ends at "8.00 EB", so `prefix` stays within its string.
  for (; size >= 1000; size /= kStep) ++prefix;
  return Format(size < 10 ? "%.2f %cB" : size < 100 ? "%.1f %cB" : "%.0f %cB", size, *prefix);
}

}  // namespace orvane
