// The side-car's XML document, written to and read from memory. Used by
// PnDataQOR; the master clip name travels here as UTF-8.
#pragma once

#include <string>

#include "foundation/pn_data_qor.h"

// The frame-rate pair as callers give it ((2997, 100), (30, 1), ...) to the
// (scale x 1000, 1000 or 1001) form; other pairs stay as they are.
void PnQORNormaliseTimeBase(int32_t& timeScale, int32_t& timeRate);

// Builds the whole document. 0, or -2 when the XML library fails or the
// master clip name is no text an XML document can hold.
PnErr QORXmlwriterMemory(const std::string& masterClip, const PnQORFileData& data,
                         const PnFileMetaData& meta, std::string& document);

// Parses a document, filling everything but data.masterClip, which comes
// back as UTF-8 in masterClip. Fields the document does not carry take their
// defaults. Fails (-2) only without a master clip, on a document the XML
// library cannot parse or one larger than a side-car (kPnQORMaxSideCarBytes),
// which is not parsed at all. No DTD is loaded, no entity is substituted and
// nothing is fetched: what a side-car says is all that is read.
PnErr QORXmlreaderMemory(const char* buffer, int length, std::string& masterClip,
                         PnQORFileData& data, PnFileMetaData& meta);
