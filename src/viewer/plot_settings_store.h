// The plot settings file of one waveform window: which file it is, and reading and writing it.
#pragma once

#include <string>

namespace orvane {

class CRawView;

class PlotSettingsStore {
 public:
  explicit PlotSettingsStore(CRawView& view) : view_(view) {}

  // Takes the file beside the waveform file, if there is one. Says nothing about a file that it cannot use.
  void LoadAtOpen();
  void Open();
  bool CanReload() const;
  void Reload();
  void Save();
  void SaveAs();

 private:
  // The file last read or written, or else the one beside the waveform file.
  std::string CurrentPath() const;
  bool Read(const std::string& path, bool reportTrouble);
  void Write(const std::string& path);

  CRawView& view_;
  std::string path_;
};

}  // namespace orvane
