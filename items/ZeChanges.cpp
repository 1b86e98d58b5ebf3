/*
 * Hands out heap copies of change records that the caller owns.
 */
#include "ZeChanges.h"

tag_CHANGES* cloneChanges(const tag_CHANGES& changes)
{
    return new tag_CHANGES(changes);
}
