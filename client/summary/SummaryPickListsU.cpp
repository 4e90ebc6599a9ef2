/*
 * Fills the department list and both doctor lists of a summary filter, and a list of user IDs that
 * runs parallel to the doctor lists.
 */
#include "SummaryPickListsU.h"
#include "DeptMaster.h"
#include "SummaryStore.h"
#include "TextLiteral.h"

#include <QComboBox>

void FillSummaryPickLists(QComboBox* departments, QComboBox* attending, QComboBox* inCharge, QStringList& userIds)
{
    departments->clear();
    attending->clear();
    inCharge->clear();
    userIds.clear();
    departments->addItem(S("全て"), -1);
    attending->addItem(S("全て"));
    inCharge->addItem(S("全て"));
    // The empty ID takes the place of the 全て entry. This keeps one index valid for both doctor
    // lists and userIds: the first doctor read is at 1 in each.
    userIds << QString();
    const TRowSet depts = SummaryStore::Departments();
    for (int r = 0; r < depts.rowCount(); ++r)
        departments->addItem(depts.value(r, S("KANM")).toString(), depts.value(r, S("KACD")).toInt());
    const TRowSet doctors = DoctorDeptStore::Doctors();
    for (int r = 0; r < doctors.rowCount(); ++r) {
        const QString name = doctors.value(r, S("USERNM")).toString();
        attending->addItem(name);
        inCharge->addItem(name);
        userIds << doctors.value(r, S("USERID")).toString();
    }
    for (QComboBox* c : {departments, attending, inCharge})
        c->setCurrentIndex(0);
}
