#pragma once
#include "CsvU.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QHBoxLayout;
class QPushButton;
class QWidget;
class TNumberEdit;

// Controls every export window has alike.

// The patient ID field (0 = every patient) and its "検索" button, in a row.
QHBoxLayout* PatientIdRow(QWidget* parent, TNumberEdit*& edit, QPushButton*& search);
// Puts the patient chosen in the patient search into the field; 0 when
// none was chosen.
void ChoosePatientInto(QWidget* parent, TNumberEdit* edit);
// " CSV出力" and " 閉じる" at the bottom right.
QHBoxLayout* ExportCommands(QWidget* parent, QPushButton*& csv, QPushButton*& close);
// The save dialog for an export: the proposed name and "<title> (*.csv)".
QString AskExportPath(QWidget* parent, const QString& title, const QString& fileName);
// Adds the finished fields of each line to the file.
template <typename Lines> void AddLines(TCsvFile& file, const Lines& lines, const QString& place = QString())
{
    for (const auto& fields : lines)
        file.AddRow(fields, place);
}

// The access log's detail of a written export: what, how many rows, and the
// conditions as the file's header lines name them ("name", "value"; the
// title line and the column line are left out by the caller), unquoted.
QString ExportDetail(const QString& what, qint64 rows, const QVector<QStringList>& conditions);
