// "Select Saved Waveforms": which voltages and currents a run is to save. The run waits for the answer, while the
// windows stay in use, so that clicks in the schematic can choose for it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form.h"

class QListWidget;

namespace orvane {

class CSaveTracesDlg {
 public:
  CSaveTracesDlg(const std::vector<std::string>& names, const std::vector<bool>& selected, const std::string& prompt);

  void Show(std::function<void(bool ok)> closed) { dialog_.Show(std::move(closed)); }
  void Cancel() { dialog_.Cancel(); }
  // Selects the entry of this name, in any letter case, or toggles it. False when there is none.
  bool SelectByName(std::string_view name, bool toggle);
  // One for each name.
  std::vector<bool> Selected() const;

 private:
  FormDialog dialog_{"Select Saved Waveforms"};
  QListWidget* list_;
};

}  // namespace orvane
