#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctag.h"

// Data-dictionary keywords resolved to tags once per process. A dictionary
// search by name walks every entry; the readers name their attributes by
// keyword, many times an image, from the GUI thread, the cache worker and
// print threads, so each keyword's answer (tag and VR, or the failure) is
// kept on first use and read under a shared lock afterwards.
namespace ZeKeywordTags {

// The same result as DcmTag::findTagFromName(keyword, tag);
// EC_IllegalParameter for a null or empty keyword.
OFCondition find(const char* keyword, DcmTag& tag);

} // namespace ZeKeywordTags
