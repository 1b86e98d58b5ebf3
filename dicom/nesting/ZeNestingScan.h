#pragma once

// The scan of a file as DCMTK reads it: its meta header, the transfer
// syntax it names or DCMTK guesses, and each reading DCMTK may take.

#include "ZeNestingInput.h"
#include "ZeNestingTypes.h"

namespace ZeDicomNesting {
namespace detail {

struct Outcome
{
    Verdict verdict = Verdict::Within;
    bool tooLarge = false;
};

// DcmFileFormat::loadFile's reading of the input, followed.
Outcome scan(Input& input, int maxDepth, InflateBound bound, bool directory);

// The condition of a read error or a file that shrank; EC_Normal for neither.
OFCondition readFailureOf(const Input& input);

// The condition of the scan's outcome.
OFCondition conditionOf(const Outcome& outcome);

} // namespace detail
} // namespace ZeDicomNesting
