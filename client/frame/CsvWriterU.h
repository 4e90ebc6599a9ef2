#pragma once
#include <QString>

class TCsvFile;

// Writes a whole CSV file and says how it went, the same way for every CSV
// file of the client:
// - a file that cannot be written: the file system's reason (an earlier file
//   of that name stays as it was), false;
// - characters code page 932 cannot hold: they are written as "?" and a
//   warning names them with their places (at most ten places, then "…");
// - then `successText` ("正常に出力しました。" in the maintenance windows,
//   "出力しました。" in the exports), true.
bool WriteCsvFile(const QString& path, const TCsvFile& file, const QString& successText);

// The same report for a file streamed since TCsvFile::Open: puts it in place
// and says how it went.
bool FinishCsvFile(TCsvFile& file, const QString& successText);
