// Keeps the lasting settings in an INI file, which is read once at the start and written at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ini_file.h"
#include "foundation/status.h"
#include "settings/settings.h"

namespace orvane {

inline constexpr std::string_view kOptionsSection = "Options";

// OrvaneIV.ini in the user's settings folder.
std::string DefaultSettingsPath();

// A file that is missing, or that holds settings, may become the settings file. Any other, such as a netlist named
// by mistake, is left alone.
Status CheckSettingsFile(const std::string& path);

// Puts one value of the Options section into the settings file at once, and leaves the rest of the file as it is:
// for the few settings that are kept when they change rather than when the program ends.
Status WriteOptionNow(const std::string& path, std::string_view key, int64_t value);

// A key that is missing or empty leaves its setting at the default.
Settings ReadSettings(const IniFile& ini);
void WriteSettings(const Settings& settings, IniFile& ini);

// Tells the number readers and writers of the foundation about the settings that concern them.
void ApplyNumberStyle(const Settings& settings);

class SettingsStore {
 public:
  explicit SettingsStore(std::string path) : path_(std::move(path)), saved_(IniFile::Load(path_)), ini_(saved_) {}

  // Also for the sections that others own, such as the keyboard shortcuts and the recent files.
  IniFile& Ini() { return ini_; }

  // Replaces the file, unless nothing has changed: so copies of the program that run side by side leave it alone.
  Status Save();

 private:
  std::string path_;
  IniFile saved_;
  IniFile ini_;
};

}  // namespace orvane
