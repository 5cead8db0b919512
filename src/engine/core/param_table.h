// The table that ties the parameter names of a card to the members of a record.
//
//     const ParamTable<DiodeInstance> kDiodeInstanceParams = {
//         {"area", &DiodeInstance::area},            // The member's type says how the value is written.
//         {"temp", &DiodeInstance::temp, kCelsius},  // An optional member tells whether it was given.
//         {"mfg", ParamType::kText},                 // Accepted and ignored.
//         {"ic", ParamType::kRealVector, SetIc},     // A setter of its own.
//     };
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include "engine/core/device_records.h"
#include "engine/netlist/device_kind.h"

namespace orvane {
class RunLog;
}

namespace orvane::ORVANE_PRECISION {

// Marks a temperature: written in °C, stored in kelvin.
inline constexpr struct Celsius {
} kCelsius;

using ExpressionPtr = std::shared_ptr<const BehavioralExpr>;

// A group of parameters that takes no room until a card gives one of them. For the kinds that come by the million:
// their loads go as fast as memory delivers the instances. Instances that were given none may also show one group
// that many share, which outlives them, until an edit gives the instance a copy of its own.
template <class Group>
class SeldomGiven {
 public:
  SeldomGiven() = default;
  SeldomGiven(SeldomGiven&& other) noexcept : group_(std::exchange(other.group_, 0)) {}
  SeldomGiven& operator=(SeldomGiven&& other) noexcept {
    if (this != &other) {
      Release();
      group_ = std::exchange(other.group_, 0);
    }
    return *this;
  }
  ~SeldomGiven() { Release(); }

  const Group* operator->() const { return group_ ? Pointer() : &kDefaults; }
  Group& Edit() {
    if (!Owns()) group_ = reinterpret_cast<std::uintptr_t>(new Group(*operator->()));
    return *Pointer();
  }
  // Whether the instance holds a group of its own, as a card that gives one of the parameters makes.
  bool Owns() const { return group_ != 0 && (group_ & kShared) == 0; }
  // Shows `shared`, which must outlive this, in place of a group of its own.
  void Share(const Group& shared) {
    static_assert(alignof(Group) > kShared);
    Release();
    group_ = reinterpret_cast<std::uintptr_t>(&shared) | kShared;
  }

 private:
  static inline const Group kDefaults{};
  static constexpr std::uintptr_t kShared = 1;

  Group* Pointer() const { return reinterpret_cast<Group*>(group_ & ~kShared); }
  void Release() {
    if (Owns()) delete Pointer();
    group_ = 0;
  }

  std::uintptr_t group_ = 0;  // A group of its own, or a shared one with kShared set.
};

// The member types that a row can name: how each is written by default, and how it takes its value.
namespace param_member {

constexpr ParamType TypeOf(const bool*) { return ParamType::kFlag; }
constexpr ParamType TypeOf(const int*) { return ParamType::kInteger; }
constexpr ParamType TypeOf(const Real*) { return ParamType::kReal; }
constexpr ParamType TypeOf(const std::string*) { return ParamType::kText; }
constexpr ParamType TypeOf(const std::vector<Real>*) { return ParamType::kRealVector; }
constexpr ParamType TypeOf(const ExpressionPtr*) { return ParamType::kExpression; }
template <class T>
constexpr ParamType TypeOf(const std::optional<T>*) {
  return TypeOf(static_cast<const T*>(nullptr));
}

inline void Take(bool& member, ParamValue& value) { member = value.integer != 0; }
inline void Take(int& member, ParamValue& value) { member = value.integer; }
inline void Take(Real& member, ParamValue& value) { member = value.real; }
inline void Take(std::string& member, ParamValue& value) { member = std::move(value.text); }
inline void Take(std::vector<Real>& member, ParamValue& value) {
  member.assign(value.reals.begin(), value.reals.end());
}
inline void Take(ExpressionPtr& member, ParamValue& value) { member = std::move(value.expression); }
template <class T>
void Take(std::optional<T>& member, ParamValue& value) {
  Take(member.emplace(), value);
}

}  // namespace param_member

// The rows of a table, for any record that derives from `Head`.
template <class Head>
class ParamRows {
 public:
  std::span<const ParamDesc> Descs() const { return descs_; }

  // False when the value is refused.
  bool Set(Head& record, int row, ParamValue& value, RunLog& log) const { return setters_[row](record, value, log); }

  // Gives the row `name` another spelling; `spelling` must outlive the table.
  void Respell(std::string_view name, std::string_view spelling) {
    for (ParamDesc& desc : descs_) {
      if (desc.name == name) desc.name = spelling;
    }
  }

 protected:
  using Setter = std::function<bool(Head&, ParamValue&, RunLog&)>;

  void Append(ParamDesc desc, Setter setter) {
    descs_.push_back(desc);
    setters_.push_back(std::move(setter));
  }
  void Append(const ParamRows& rows) {
    for (size_t i = 0; i < rows.descs_.size(); ++i) Append(rows.descs_[i], rows.setters_[i]);
  }

 private:
  std::vector<ParamDesc> descs_;
  std::vector<Setter> setters_;
};

template <class Record>
using HeadOf = std::conditional_t<std::derived_from<Record, DeviceInstance>, DeviceInstance, DeviceModel>;

template <class Record>
class ParamTable : public ParamRows<HeadOf<Record>> {
  using Head = HeadOf<Record>;
  using typename ParamRows<Head>::Setter;

 public:
  struct Row {
    // `how` is kCelsius, or the type where the member's leaves a choice, as between kText and kInstanceName.
    template <class T, class Owner, class How = ParamType>
    Row(std::string_view name, T Owner::*member, How how = param_member::TypeOf(static_cast<T*>(nullptr)))
        : desc{name, TypeFor(how)}, setter(SetterOf([=](Record& record) -> T& { return record.*member; }, how)) {}

    template <class T, class Group, class Owner, class How = ParamType>
    Row(std::string_view name, SeldomGiven<Group> Owner::*group, T Group::*member,
        How how = param_member::TypeOf(static_cast<T*>(nullptr)))
        : desc{name, TypeFor(how)},
          setter(SetterOf([=](Record& record) -> T& { return (record.*group).Edit().*member; }, how)) {}

    Row(std::string_view name, ParamType type)
        : desc{name, type}, setter([](Head&, ParamValue&, RunLog&) { return true; }) {}

    // `set` returns false to refuse the value.
    Row(std::string_view name, ParamType type, bool (*set)(Record&, ParamValue&, RunLog&))
        : desc{name, type}, setter([set](Head& record, ParamValue& value, RunLog& log) {
            return set(static_cast<Record&>(record), value, log);
          }) {}

    ParamDesc desc;
    Setter setter;

   private:
    static ParamType TypeFor(ParamType type) { return type; }
    static ParamType TypeFor(Celsius) { return ParamType::kReal; }

    template <class How>
    static Setter SetterOf(auto memberOf, How) {
      return [memberOf](Head& record, ParamValue& value, RunLog&) {
        auto& member = memberOf(static_cast<Record&>(record));
        if constexpr (std::same_as<How, Celsius>) {
          member = value.real + kZeroCelsius;
        } else {
          param_member::Take(member, value);
        }
        return true;
      };
    }
  };

  ParamTable(std::initializer_list<Row> rows) {
    for (const Row& row : rows) this->Append(row.desc, row.setter);
  }

  // A row whose setter is made while the table is built, as for the rows that a list of names generates.
  void Add(ParamDesc desc, std::function<bool(Record&, ParamValue&, RunLog&)> set) {
    this->Append(desc, [set = std::move(set)](Head& record, ParamValue& value, RunLog& log) {
      return set(static_cast<Record&>(record), value, log);
    });
  }

  // Adds the rows that several kinds share through a common base of their records.
  template <class Base>
  requires std::derived_from<Record, Base> ParamTable operator+(const ParamTable<Base>& shared) const {
    ParamTable sum = *this;
    sum.Append(shared);
    return sum;
  }
};

// The three names of the multiplier.
inline ParamTable<DeviceInstance> MultiplierParams() {
  return {{"m", &DeviceInstance::m}, {"mfact", &DeviceInstance::m}, {"mfactor", &DeviceInstance::m}};
}

// What a capacitor's card may say of the part for the bill of materials; the simulation reads none of it.
inline ParamTable<DeviceInstance> CapacitorRatingParams() {
  return {{"v", ParamType::kReal},     {"irms", ParamType::kReal}, {"mtbf", ParamType::kReal},
          {"pppkg", ParamType::kReal}, {"mfg", ParamType::kText},  {"pn", ParamType::kText},
          {"type", ParamType::kText}};
}

}  // namespace orvane::ORVANE_PRECISION
