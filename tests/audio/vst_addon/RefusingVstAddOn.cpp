// A VST add-on that is present and complete but starts no plug-in: the DSP manager's road for a
// plug-in that fails to start, on a system that has no VST host of its own.
#include <cstdint>

extern "C" {

uint32_t BASS_VST_ChannelSetDSP(uint32_t, const void*, uint32_t, int) { return 0; }
int BASS_VST_ChannelRemoveDSP(uint32_t, uint32_t) { return 0; }
int BASS_VST_EmbedEditor(uint32_t, void*) { return 0; }
int BASS_VST_GetInfo(uint32_t, void*) { return 0; }
float BASS_VST_GetParam(uint32_t, int) { return 0; }
int BASS_VST_SetParam(uint32_t, int, float) { return 0; }
int BASS_VST_GetParamCount(uint32_t) { return 0; }
int BASS_VST_GetParamInfo(uint32_t, int, void*) { return 0; }

}
