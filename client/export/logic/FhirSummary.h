#pragma once
#include "FhirBundle.h"
#include "FhirPayer.h"
#include "SummaryDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// A completed discharge summary as an HL7 FHIR R4 document Bundle of the
// Japanese clinical-information-sharing guide (退院時サマリー, JP-CLINS), for
// sending to another institution. No window here: the client's window and
// KoruExportCli both run it.

namespace FhirSummary {
// Why this version cannot be exported, naming what is missing or what to
// correct; empty when it can. `institutionCode` is the stored medical
// institution code.
QString DocumentRefusal(const SummaryDocument& d, const QString& institutionCode);

// The numbered diagnoses the document leaves out, one line each ("#2a 肺炎
// （病名が削除されています）"); empty when none is left out.
QStringList Omissions(const SummaryDocument& d);

// The file of one version: its key (KNO as seven digits, VERNO as three)
// followed by ".json".
QString FileName(int kno, int verno);

// The Bundle of a version that DocumentRefusal lets pass, stamped `now`.
// Every call gives fresh entry addresses; the identifiers of the document and
// its resources depend only on the version.
QJsonObject Build(const SummaryDocument& d, const Hospital& hospital, const FhirPayer& payer, const QDateTime& now);

// Reads version `verno` of summary `kno` (0: its current version), checks it
// and the payer, and gives the document as UTF-8 JSON or the refusal, with
// the diagnoses it leaves out (which the user must be told of before the
// file is written). Throws DbError.
struct Outcome {
    QString refusal;
    QByteArray json;
    int verno = 0;
    QStringList omissions;
};
Outcome Export(int kno, int verno, const FhirPayer& payer);

// Writes the whole file or nothing; false with the reason in `error`.
bool WriteFile(const QString& path, const QByteArray& json, QString* error);
}
