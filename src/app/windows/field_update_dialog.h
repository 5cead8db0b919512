// The field update as the user sees it: two questions, then a dialog that shows each stage while a worker does it.
#pragma once

#include <string>

#include "settings/settings.h"
#include "update/field_update.h"

namespace orvane {

struct WebUpdateResult {
  // Empty: the update ran to its end. "Nothing to update!", "Canceled" (a question was declined), "Canceled by
  // request" (the dialog was canceled), or why it failed.
  std::string text;
  bool restartPending = false;  // The helper waits for this process to end, to put the new executable in place.
};

WebUpdateResult RunWebUpdate(const Settings& settings, const InstallRequest& request);

// "genweb update" with a display: the same dialog shows the generation. Fails with "Canceled by request" when the
// user canceled it.
Status GenerateReleaseDatabaseWithDialog(const std::string& folder, const std::string& keyFile,
                                         const Settings& settings, std::string* publicKey);

}  // namespace orvane
