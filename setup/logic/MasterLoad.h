#pragma once
#include "MasterCsv.h"

#include <QStringList>

class SetupObserver;

namespace MasterLoad {
// Rows sent to the server per statement; each batch reports its progress once.
inline constexpr int kBatchRows = 2500;

// The lines of a master text embedded in the tool ("rcM_NMAIN_CSV",
// "rcM_KCODE_CSV"). Throws DbError when the text is missing or undecodable.
QStringList EmbeddedLines(const QString& resourceName);

// Replaces every row of the master table with the rows of `lines`, in one
// transaction on ADOCPOST: either all lines are written or the table keeps
// its previous rows. Every line is converted by the master's column rules
// before the old rows are deleted. Throws DbError (after rolling back) on a
// text without lines, a line that does not convert or a database error.
void Load(const MasterCsv::MasterTable& table, const QStringList& lines, SetupObserver& ui);
}
