/*
 * Fills the editor's table of functions with the patient search, the patient take-over and the
 * four clinical-record windows. This must run before the editor looks at the table, because a
 * button without its function stays disabled.
 */
#include "EditorLinksU.h"
#include "FrmMntAllergyU.h"
#include "FrmMntDeviceU.h"
#include "FrmMntKanbyoU.h"
#include "FrmMntKanopeU.h"
#include "FrmSrcKanjaU.h"
#include "FrmUpdTaiyouU.h"
#include "PatientLink.h"
#include "RecordListBase.h"

void RegisterEditorLinks()
{
    TEditorLinks& l = TFrmUpdTaiyou::Links();
    l.searchPatient = [](QWidget* parent) { return TFrmSrcKanja::Choose(parent); };
    l.syncLinkedPatient = [](qint64 id) { SyncLinkedPatient(id); };
    l.openDiseases = &TFrmMntKanbyo::ShowFor;
    l.openOperations = &TFrmMntKanope::ShowFor;
    l.openAllergies = &TFrmMntAllergy::ShowFor;
    l.openDevices = &TFrmMntDevice::ShowFor;
    // The clinical-record lists find their patient the same way.
    TRecordListBase::PatientSearch() = [](QWidget* parent) { return TFrmSrcKanja::Choose(parent); };
}
