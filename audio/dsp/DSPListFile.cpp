#include "audio/dsp/DSPListFile.h"

#include "settings/format/FileIo.h"
#include "settings/format/ObjectParser.h"
#include "settings/format/ObjectReader.h"
#include "settings/format/PropInfo.h"
#include "settings/format/StreamErrors.h"
#include "settings/format/px_utils.h"

const TPropList& TDSPListFile::Published() const {
  using T = TDSPListFile;
  static const TPropList props(TComponent::ClassProperties(), {
                                                                   Prop::Collection("DSPList", &T::FDSPList),
                                                               });
  return props;
}

void TDSPListFile::Save(const std::string& fileName) {
  try {
    SaveComponentToFile(*this, fileName);
  } catch (const EStreamError& error) {
    throw EDSPListError("Unable to save the DSP list (" + fileName + "): " + error.what());
  }
}

void TDSPListFile::Load(const std::string& fileName) {
  const std::string prefix = "Unable to read the DSP list (" + fileName + "): ";
  try {
    const TTextObject text = ParseObjectText(ReadFileBytes(fileName));
    // Another settings file would read as an empty list, silently dropping the effects.
    if (text.ClassName != ClassName()) {
      throw EDSPListError(prefix + "the file holds a " + text.ClassName + ", not a " + ClassName());
    }
    // Unlike the settings files, nothing is skipped: an unknown effect kind or a mistyped value
    // would otherwise start a different effect than the one saved.
    TReader reader;
    reader.ReadRootComponent(text, *this);
  } catch (const EParserError& error) {
    throw EDSPListError(prefix + "line " + std::to_string(error.Line()) + ": " + error.what());
  } catch (const EStreamError& error) {
    throw EDSPListError(prefix + error.what());
  }
}
