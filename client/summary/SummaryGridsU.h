#pragma once
#include "SummaryLinks.h"

class TKoruGrid;

// The summary editor's two link grids and their commands, each on a grid and
// the version it shows. Each command writes the database at once and re-reads
// its grid; the links are not part of the editor's unsaved changes.

// Columns of the diagnosis grid dbgTAIBYO and the procedure grid dbgOPE.
void SetupDiagnosisGrid(TKoruGrid* grid);
void SetupProcedureGrid(TKoruGrid* grid);

// Fill the grids for the version, in the queries' own order.
void LoadDiagnoses(TKoruGrid* grid, const SummaryLinkKey& key);
void LoadProcedures(TKoruGrid* grid, const SummaryLinkKey& key);

// The add windows, over the grid's window; on OK the grid is re-read.
void AddDiagnosis(TKoruGrid* grid, const SummaryLinkKey& key);
void AddProcedure(TKoruGrid* grid, const SummaryLinkKey& key);

// Commands on the current grid row.
void RemoveDiagnosis(TKoruGrid* grid, const SummaryLinkKey& key);
void MoveDiagnosisUp(TKoruGrid* grid, const SummaryLinkKey& key);
void RemoveProcedure(TKoruGrid* grid, const SummaryLinkKey& key);
