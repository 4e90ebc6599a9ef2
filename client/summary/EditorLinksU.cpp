#include "EditorLinksU.h"
#include "FrmSrcKanjaU.h"
#include "FrmUpdTaiyouU.h"
#include "PatientLink.h"
#include "SummaryGridsU.h"

void RegisterEditorLinks()
{
    TEditorLinks& l = TFrmUpdTaiyou::Links();
    l.searchPatient = [](QWidget* parent) { return TFrmSrcKanja::Choose(parent); };
    l.syncLinkedPatient = [](qint64 id) { SyncLinkedPatient(id); };
    l.loadGrids = [](TFrmUpdTaiyou* e) {
        LoadDiagnoses(e);
        LoadProcedures(e);
    };
    l.addDiagnosis = AddDiagnosis;
    l.removeDiagnosis = RemoveDiagnosis;
    l.moveDiagnosisUp = MoveDiagnosisUp;
    l.addProcedure = AddProcedure;
    l.removeProcedure = RemoveProcedure;
}
