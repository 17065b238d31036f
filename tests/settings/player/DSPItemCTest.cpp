// TDSPItemC::AssignTo: what an item is gets copied; how it is set up stays the destination's.
#include "settings/player/DSPItemC.h"

#include <gtest/gtest.h>

#include "settings/format/InvalidCast.h"
#include "settings/player/FileTypes.h"

namespace {

using TDSPItems = TCollectionOf<TDSPItemC>;

// The source sets every field, while the destination has its own params, name and preset and never
// sets its state.
TEST(DSPItemC, AssignToCopiesTheEffectsIdentityAndKeepsTheDestinationsStateParamsAndPreset) {
  TDSPItems items;
  TDSPItemC& source = items.Add();
  source.SetT(TDSPType::dspIntegrated);
  source.Params().Add("6");
  source.SetDispName("Gain");
  source.SetPluginPath("/usr/lib/vst/gain.so");
  source.SetPluginType(TPluginType::ptVST);
  source.SetState(TPluginState::psActive);
  source.SetIntDSPKind(TIntDSPKind::dspGain);
  source.SetPresetName("Loud");
  TDSPItemC& destination = items.Add();
  destination.Params().Add("1");
  destination.Params().Add("2");
  destination.SetDispName("Equaliser");
  destination.SetPresetName("Flat");

  // Type, name, plugin path, plugin type and kind are copied; state, params and preset are not.
  source.AssignTo(destination);

  EXPECT_EQ(destination.T(), TDSPType::dspIntegrated);
  EXPECT_EQ(destination.DispName(), "Gain");
  EXPECT_EQ(destination.PluginPath(), "/usr/lib/vst/gain.so");
  EXPECT_EQ(destination.PluginType(), TPluginType::ptVST);
  EXPECT_EQ(destination.IntDSPKind(), TIntDSPKind::dspGain);
  // The source was psActive, but the destination keeps psOff, the value it already had.
  EXPECT_EQ(destination.State(), TPluginState::psOff);
  ASSERT_EQ(destination.Params().Count(), 2);
  EXPECT_EQ(destination.Params().Strings(1), "2");
  // The destination keeps both its params and its preset, Flat, rather than taking Loud.
  EXPECT_EQ(destination.PresetName(), "Flat");
  EXPECT_EQ(source.Params().Count(), 1);  // the source is left alone
}

TEST(DSPItemC, AssignToAnotherKindOfItemRaisesAnInvalidCast) {
  TDSPItems items;
  TFileTypesArray types;
  // An item from a file-types collection is a different kind, so AssignTo throws EInvalidCast.
  EXPECT_THROW(items.Add().AssignTo(types.Add()), EInvalidCast);
}

}  // namespace
