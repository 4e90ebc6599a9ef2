/*
 * Applies the patient link menu choice to the process-wide flag and the stored setting; a failed
 * store shows the error instead of the confirmation.
 */
#include "PatientLinkU.h"
#include "DbError.h"
#include "MsgU.h"
#include "PatientLink.h"
#include "Session.h"

void PAVOLinkClick(bool checked)
{
    G().pavoLink = checked;
    try {
        StorePatientLinkFlag(checked);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    Msg::Information(
        checked ? QStringLiteral("今後PAVOと患者情報連携します。") : QStringLiteral("今後PAVOと患者情報連携しません。"));
}
