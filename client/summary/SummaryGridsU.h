#pragma once
#include "DiagnosisNumbering.h"
#include "KoruQuery.h"

#include <QVector>

class TFrmUpdTaiyou;
class TKoruGrid;

// The summary editor's two link grids and their commands. Each command
// writes the database at once and re-reads its grid; the links are not part
// of the editor's unsaved changes.

// Columns of the diagnosis grid dbgTAIBYO and the procedure grid dbgOPE.
void SetupDiagnosisGrid(TKoruGrid* grid);
void SetupProcedureGrid(TKoruGrid* grid);

// Fill the grids for the editor's version, in the queries' own order.
void LoadDiagnoses(TFrmUpdTaiyou* editor);
void LoadProcedures(TFrmUpdTaiyou* editor);

// The add windows; on OK the grid is re-read.
void AddDiagnosis(TFrmUpdTaiyou* editor);
void AddProcedure(TFrmUpdTaiyou* editor);

// Commands on the current grid row.
void RemoveDiagnosis(TFrmUpdTaiyou* editor);
void MoveDiagnosisUp(TFrmUpdTaiyou* editor);
void RemoveProcedure(TFrmUpdTaiyou* editor);

// Adds the display texts of a disease row (HJIKINM, DISTKBNN, TENKIN) from
// the stored HJIKI, DISTKBN and TENKI, so both diagnosis lists show them alike.
void AddDiseaseTexts(TRowSet& set);

// The diagnosis links of one summary version, by disease number.
QVector<DiagnosisMark> ReadDiagnosisMarks(int kno, int verno);

// The admission day and the discharge day of a summary version as
// "yyyymmdd"; the discharge day is empty when the summary has none.
struct StayDays {
    bool found = false;
    QString admission;
    QString discharge;
};
StayDays ReadStayDays(int kno, int verno);
