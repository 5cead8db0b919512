// The program's one network client: HTTP and HTTPS GET. It works on any thread, with or without windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace orvane {

struct FetchHooks {
  std::function<void(const std::string& text)> progress;  // "Received 12.5 KB"
  std::function<bool()> canceled;                         // Asked several times a second.
  std::function<void(int64_t bytes)> received;            // Of this reply, so far.
};

struct HttpReply {
  // False when the connection failed or broke, or the server answered with an error or with too much.
  bool complete = false;
  int errorStatus = 0;       // The server's error; 404 also for a page that only says so.
  bool tooLarge = false;     // The body passed the bound given, and the transfer stopped there.
  bool writeFailed = false;  // The body's sink refused a block; of HttpGetFile, the file could not be written.
  // The body; of a streamed one only its start, by which an error page is known.
  std::string body;
};

// Where a body goes as it arrives, and how much of it may come: a transfer stops as soon as the server announces
// or sends more than `largestSize` bytes (0: no bound).
struct BodySink {
  std::function<bool(std::string_view block)> write;  // False stops the transfer.
  int64_t largestSize = 0;
};

// Tells the user of failures of the connection, and offers to try again. The proxy comes from `settings`.
HttpReply HttpGet(const std::string& url, const Settings& settings, const FetchHooks& hooks = {},
                  int64_t largestSize = 0);
// The body goes to the sink block by block, and is never held whole.
HttpReply HttpGetInto(const std::string& url, const Settings& settings, const FetchHooks& hooks, const BodySink& sink);
// A library named by a web address may be no larger: far more than any model library needs.
inline constexpr int64_t kLargestLibraryBytes = 64 << 20;

struct FileDownload {
  int64_t largestSize = 0;  // A reply that passes it is refused (0: no bound).
  // Shown a complete reply, with the start of its body, before it replaces the file; false refuses it.
  std::function<bool(const HttpReply& reply)> accept;
};

// The body goes to the file as it arrives, and replaces it only when complete: `complete` tells whether it did. A
// reply refused as too large or a file that could not be written has been reported, and sets `tooLarge` or
// `writeFailed`.
HttpReply HttpGetFile(const std::string& url, const std::string& path, const Settings& settings,
                      const FetchHooks& hooks = {}, const FileDownload& download = {});

// The address that a netlist means by "http:\\server\dir\x.lib".
std::string LibraryUrl(std::string_view name);
// The name to store a download under; empty when the address ends in none that is fit for it.
std::string DownloadFileName(std::string_view url);

bool IsHttpErrorPage(std::string_view body);
bool IsHtmlText(std::string_view body);

// "532 bytes", "1.30 KB", "23.5 MB".
std::string FormatByteSize(int64_t bytes);

}  // namespace orvane
