#pragma once
// The values a FHIR document is made of, as JSON: codings, concepts,
// references, identifiers, dates and instants, names, and the narrative's
// XHTML. Shared by the document's builder and its checks.
#include "SummaryDocument.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace FhirValues {
// Allergy rows: 0 none, 1 present, 2 unknown whether present.
constexpr int kAllergyNone = 0, kAllergyPresent = 1, kAllergyUnknown = 2;
QJsonObject Coding(const QString& system, const QString& code, const QString& display = {});
QJsonObject Concept(const QJsonObject& coding, const QString& text = {});
QJsonObject TextConcept(const QString& text);
QJsonObject Ref(const QString& fullUrl);
QJsonObject Identifier(const QString& system, const QString& value);
QString FhirDate(const QDate& d);
QString InstantText(const QDateTime& wall, const QTimeZone& zone, bool withMs);
QString NameText(const QString& name);
bool Splits(const QString& name);
bool IsAllergyEntry(const TrecAlle& a);
QString OnsetText(const QString& stored);
QString XhtmlText(const QString& text);
QJsonObject Narrative(const QStringList& paragraphs, const QString& status);
}
