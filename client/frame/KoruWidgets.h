#pragma once
// The widget kit every window is built from, in one include: the shared
// colours, the labels, buttons and edits, the date edit and the list grid.
#include "KoruColours.h"
#include "KoruDateEdit.h"
#include "KoruEdits.h"
#include "KoruGrid.h"
