/*
 * Describes how a stored DSP chain entry reads and writes its fields, and copies one entry's kind
 * and source onto another. Each enum is written by name, taken from a table that lists its values
 * in declaration order, so a table and its enum change together.
 */
#include "settings/player/DSPItemC.h"

#include <string_view>

#include "settings/format/InvalidCast.h"
#include "settings/format/PropInfo.h"

namespace {
constexpr std::string_view kDSPTypeNames[] = {"dspPlugin", "dspIntegrated"};
constexpr std::string_view kPluginTypeNames[] = {"ptDSP", "ptGEN", "ptVST"};
constexpr std::string_view kPluginStateNames[] = {"psOff", "psActive"};
constexpr std::string_view kIntDSPKindNames[] = {"dspEqualizer", "dspCompressor", "dspGain"};
}  // namespace

const TPropList& TDSPItemC::Published() const {
  using C = TDSPItemC;
  // Built once on first call and shared by every item: the entries hold member pointers, not
  // values, so one list serves every instance.
  static const TPropList props({
      Prop::Enum("T", &C::FT, kDSPTypeNames),
      Prop::Strings("Params", &C::FParams),
      Prop::String("DispName", &C::FDispName),
      Prop::String("PluginPath", &C::FPluginPath),
      Prop::Enum("PluginType", &C::FPluginType, kPluginTypeNames),
      Prop::Enum("State", &C::FState, kPluginStateNames),
      Prop::Enum("IntDSPKind", &C::FIntDSPKind, kIntDSPKindNames),
      Prop::String("PresetName", &C::FPresetName),
  });
  return props;
}

void TDSPItemC::AssignTo(TPersistent& destination) const {
  auto* target = dynamic_cast<TDSPItemC*>(&destination);
  if (target == nullptr) throw EInvalidCast();
  target->FT = FT;
  target->FDispName = FDispName;
  target->FPluginPath = FPluginPath;
  target->FPluginType = FPluginType;
  target->FIntDSPKind = FIntDSPKind;
}
