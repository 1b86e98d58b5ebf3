#pragma once

// Raises the soft limit of open files (and so of open C streams) of the
// process towards `wanted`, never beyond the hard limit and never lowering it.
// Returns the soft limit in force afterwards, or -1 when it cannot be read.
long zeRaiseStreamLimit(long wanted = 2048);
