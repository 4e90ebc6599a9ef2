#pragma once
#include <QString>
#include <QVector>

// The "#" numbering of a summary version's discharge diagnoses, and the
// display texts the diagnosis lists share. No window and no database here:
// the commands read a version's rows, ask these rules what the rows become,
// and write the difference.
//
// The numbering's invariants: main numbers run from 1 without gaps, several
// rows may share a main number when their sub-marks differ, and the triple
// (number, sub-mark 1, sub-mark 2) is unique within the version.

// One diagnosis link of a version: the patient's disease number and its "#".
struct DiagnosisMark {
    int bno = 0;
    int sno = 0;
    QString sno1;
    QString sno2;
    bool operator==(const DiagnosisMark& o) const { return bno == o.bno && sno == o.sno && sno1 == o.sno1 && sno2 == o.sno2; }
};

// The rows after removing the link of disease `bno`. When it was the only row
// with its number, every higher number moves down by one so no gap opens;
// when others share the number nothing is renumbered. A `bno` that is not
// among the rows leaves them as they are.
QVector<DiagnosisMark> RemoveDiagnosisMark(const QVector<DiagnosisMark>& rows, int bno);

// The rows after moving the group of disease `bno` one place up: the rows
// with its number and those with the number above swap numbers, each keeping
// its sub-marks. Rows of "#1", or an unknown `bno`, stay as they are.
QVector<DiagnosisMark> MoveDiagnosisGroupUp(const QVector<DiagnosisMark>& rows, int bno);

// Whether "#上位移動" may be offered for the current row of the grid.
bool CanMoveDiagnosisUp(int rowCount, int currentSno);

// Why a new link with this "#" is refused, or an empty text when it may be
// stored. Checked in order: no disease listed, the chosen disease already
// linked, a number below 1, the same number and sub-marks already used,
// a number that would leave a gap. Sub-marks compare trimmed.
QString DiagnosisAddRefusal(
    bool listEmpty, bool alreadyLinked, const QVector<DiagnosisMark>& version, int sno, const QString& sno1, const QString& sno2);

// The "#" as a removal question names it: number and sub-marks, each
// trimmed, run together ("2a").
QString DiagnosisMarkText(int sno, const QString& sno1, const QString& sno2);

// Outcome code as listed: 1 "軽快", 2 "不変", 3 "悪化", 4 "死亡", else empty.
QString OutcomeText(int tenki);
