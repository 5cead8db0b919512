// The transfers of http_fetch.h are made by a module beside the executable, with Qt's network classes and all that
// they load: a run that fetches nothing never loads it.
#pragma once

#include <string>

#include "network/http_fetch.h"
#include "settings/settings.h"

namespace orvane {

inline constexpr const char* kNetworkModuleFile = "zorb3_network.so";
inline constexpr const char* kNetworkModuleEntry = "OrvaneHttpTransfer";

// kNoConnection: the server could not be reached, and trying again may help. A complete reply has not yet been
// looked at for a page that only says that the file is missing.
enum class TransferOutcome { kAnswered, kNoConnection, kBroken };
using TransferEntry = TransferOutcome (*)(const std::string& url, const Settings& settings, const FetchHooks& hooks,
                                          const BodySink& sink, HttpReply& reply);

}  // namespace orvane
