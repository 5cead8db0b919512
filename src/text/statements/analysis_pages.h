// Each analysis directive both as a text and as the fields of a page of the simulation command dialog: reading the
// one into the other, writing it back, and checking it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct DirectiveProblem {
  std::string message;
  const std::string* field;  // The member of the page to correct.
  int dcSource = -1;         // The swept source that it concerns, if any.
};

class AnalysisPage {
 public:
  virtual ~AnalysisPage() = default;

  // The text into the fields. Missing words leave fields empty.
  void Parse();
  // The fields into the text, which loses its comments and the words that no field holds.
  virtual void Rebuild() = 0;
  // The fields that are typed and in use. Reading a text that changes one of them calls for a Rebuild.
  virtual std::vector<std::string> TypedFields() const = 0;
  // Trims the text, puts the command in front when it lacks one, and reads it.
  void Complete();
  virtual std::optional<DirectiveProblem> Check() const = 0;

  std::string text;

 protected:
  // ".tran", ".ac" and so on.
  virtual std::string_view Keyword() const = 0;
  // `words`: the text as one line, without the command.
  virtual void ParseWords(std::string_view words) = 0;
};

class TranPage : public AnalysisPage {
 public:
  void Rebuild() override;
  std::vector<std::string> TypedFields() const override { return {stop, start, maxStep}; }
  std::optional<DirectiveProblem> Check() const override;

  std::string stop;
  std::string start;
  std::string maxStep;
  bool startup = false;
  bool steady = false;
  bool noDiscard = false;
  bool step = false;
  bool uic = false;

 private:
  std::string_view Keyword() const override { return ".tran"; }
  void ParseWords(std::string_view words) override;
};

// The frequencies of .ac and .noise.
struct FrequencyFields {
  enum Type { kOctave, kDecade, kLinear, kList };  // In the order of the dialog's list.

  int type = kOctave;
  std::string points;
  std::string start;
  std::string stop;
};

class AcPage : public AnalysisPage {
 public:
  void Rebuild() override;
  std::vector<std::string> TypedFields() const override;
  std::optional<DirectiveProblem> Check() const override;

  FrequencyFields sweep;

 private:
  std::string_view Keyword() const override { return ".ac"; }
  void ParseWords(std::string_view words) override;
};

struct DcSourceFields {
  enum Type { kLinear, kOctave, kDecade, kList };  // In the order of the dialog's list.

  std::string name;
  int type = kLinear;
  std::string start;
  std::string stop;
  std::string increment;  // Or the number of points.
};

class DcPage : public AnalysisPage {
 public:
  void Rebuild() override;
  std::vector<std::string> TypedFields() const override;
  std::optional<DirectiveProblem> Check() const override;

  std::array<DcSourceFields, 3> sources;  // The values of a list are in the text only.

 private:
  std::string_view Keyword() const override { return ".dc"; }
  void ParseWords(std::string_view words) override;
};

class NoisePage : public AnalysisPage {
 public:
  void Rebuild() override;
  std::vector<std::string> TypedFields() const override;
  std::optional<DirectiveProblem> Check() const override;

  std::string output;
  std::string input;
  FrequencyFields sweep;

 private:
  std::string_view Keyword() const override { return ".noise"; }
  void ParseWords(std::string_view words) override;
};

class TfPage : public AnalysisPage {
 public:
  void Rebuild() override;
  std::vector<std::string> TypedFields() const override { return {output, source}; }
  std::optional<DirectiveProblem> Check() const override;

  std::string output;
  std::string source;

 private:
  std::string_view Keyword() const override { return ".tf"; }
  void ParseWords(std::string_view words) override;
};

class OpPage : public AnalysisPage {
 public:
  void Rebuild() override {}
  std::vector<std::string> TypedFields() const override { return {}; }
  std::optional<DirectiveProblem> Check() const override { return std::nullopt; }

 private:
  std::string_view Keyword() const override { return ".op"; }
  void ParseWords(std::string_view) override {}
};

struct AnalysisPages {
  enum Index { kTran, kAc, kDc, kNoise, kTf, kOp, kCount };

  // The page for a directive, by the first letters of its command.
  static std::optional<Index> IndexFor(std::string_view directive);
  AnalysisPage& operator[](int index);

  TranPage tran;
  AcPage ac;
  DcPage dc;
  NoisePage noise;
  TfPage tf;
  OpPage op;
};

}  // namespace orvane
