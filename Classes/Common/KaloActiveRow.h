#pragma once

#include "ObjectStore/ZPRow.h"

// A follow or block row counts while it is active: the server answers an unfollow or an unblock
// with the same row made inactive ("isActive" "0"). No row counts as none.
inline bool isActiveSocialRow(const ZPRow& row)
{
    return row.exists && row["isActive"] != "0";
}
