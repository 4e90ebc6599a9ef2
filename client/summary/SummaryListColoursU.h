#pragma once

class TKoruGrid;

// The row colours of the lists of summary versions (the main list and the
// copy source list): a deleted version silver and a superseded one light grey,
// also under the selection; a completed current one sky blue while it is not
// selected; any other row in the common white and navy.
void SetSummaryRowColours(TKoruGrid* grid);
