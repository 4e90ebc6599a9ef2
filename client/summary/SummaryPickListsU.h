#pragma once
#include <QStringList>

class QComboBox;

// The department and doctor lists of a summary filter (the main list and the
// summary export): "全て" first, then the shown departments by code and the
// doctors by user ID; `userIds` gets the doctors' IDs in list order, "" for
// "全て". Each list starts on "全て". Throws DbError.
void FillSummaryPickLists(QComboBox* departments, QComboBox* attending, QComboBox* inCharge, QStringList& userIds);
