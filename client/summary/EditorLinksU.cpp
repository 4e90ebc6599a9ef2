#include "EditorLinksU.h"
#include "FrmSrcKanjaU.h"
#include "FrmUpdTaiyouU.h"
#include "PatientLink.h"

void RegisterEditorLinks()
{
    TEditorLinks& l = TFrmUpdTaiyou::Links();
    l.searchPatient = [](QWidget* parent) { return TFrmSrcKanja::Choose(parent); };
    l.syncLinkedPatient = [](qint64 id) { SyncLinkedPatient(id); };
}
