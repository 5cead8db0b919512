/*
 * Loads and saves the plot settings of a waveform window and remembers which file they belong to.
 * All reading goes through Read and all writing through Write, and both set the remembered path
 * that later saves and reloads use. Until then, the path is derived from that of the waveform
 * file.
 */
#include "viewer/plot_settings_store.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/file_dialogs.h"
#include "plot/settings_file.h"
#include "viewer/raw_view.h"

namespace orvane {
namespace {

constexpr const char* kExtension = ".plt";

FileRequest Request(const std::string& title, const std::string& path) {
  return {.title = title,
          .path = ReplaceExtension(path, kExtension),
          .filters = {{"Plot Setting Files (*.plt)", "*.plt"}},
          .defaultExtension = kExtension};
}

}  // namespace

std::string PlotSettingsStore::CurrentPath() const {
  return path_.empty() ? ReplaceExtension(view_.Doc().Data().Path(), kExtension) : path_;
}

void PlotSettingsStore::LoadAtOpen() { Read(CurrentPath(), false); }

void PlotSettingsStore::Open() {
  if (const auto path = AskOpenPath(Request("Read Plot Setting File", CurrentPath()))) Read(*path, true);
}

bool PlotSettingsStore::CanReload() const { return !path_.empty() && FileExists(path_); }

void PlotSettingsStore::Reload() {
  // A file that fails on reload is forgotten, so the next save goes to the name beside the
  // waveform file again.
  if (CanReload() && !Read(CurrentPath(), true)) path_.clear();
}

void PlotSettingsStore::Save() { Write(CurrentPath()); }

void PlotSettingsStore::SaveAs() {
  if (const auto path = AskSavePath(Request("Save Plot Settings", CurrentPath()))) Write(*path);
}

bool PlotSettingsStore::Read(const std::string& path, bool reportTrouble) {
  const std::optional<DecodedText> file = ReadTextFile(path);
  if (!file) return false;
  // Remembered as soon as the text could be read, even if its contents turn out to be unusable.
  // The settings are parsed into a local object, so the view stays as it was in that case.
  path_ = path;
  ViewSettings settings;
  const std::optional<std::string> trouble = ReadPlotSettings(settings, file->text, view_.Doc().Data().PlotName());
  if (!trouble) {
    view_.ApplyViewSettings(settings, true);
  } else if (reportTrouble) {
    MsgBoxF("Trouble using plot settings file: %s\n   %s", path, *trouble);
  }
  return !trouble;
}

void PlotSettingsStore::Write(const std::string& path) {
  // A missing file counts as an empty one, while an existing file that cannot be read stops the
  // save.
  const std::optional<DecodedText> former = FileExists(path) ? ReadTextFile(path) : DecodedText();
  // Writing anyway would lose the sections of the other kinds of plot.
  if (!former) return MsgBoxF("Trouble using plot settings file: %s\n   The file cannot be read.", path);
  // Has to come before the settings are collected below, so that they include the current axes.
  for (CPlotPane& pane : view_.Stack().Panes()) pane.SaveAxisStates();
  const std::string text = WritePlotSettings(view_.Stack().Settings(), view_.Doc().Data().PlotName(), former->text);
  if (const Status saved = SaveTextFile(path, text, former->encoding); !saved) return MsgBoxF("%s", saved.Message());
  path_ = path;
}

}  // namespace orvane
