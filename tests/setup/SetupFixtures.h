#pragma once
#include "SetupObserver.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Records what the update shows and answers its question from a queue.
class RecordingObserver : public SetupObserver {
public:
    QStringList steps;
    QStringList failures;
    QStringList details; // the database's words beside each failure
    QStringList questions;
    QStringList notices;
    QVector<bool> answers; // No when empty
    QVector<QPair<int, int>> progress; // (maximum, last position) per load

    void Step(const QString& text) override { steps << text; }
    void ProgressStart(int maximum) override { progress.append({maximum, -1}); }
    void Progress(int position) override { progress.last().second = position; }
    bool Confirm(const QString& question) override
    {
        questions << question;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void Notice(const QString& text) override { notices << text; }
    void Failure(const QString& message, const QString& detail) override
    {
        failures << message;
        details << detail;
    }
};

namespace SetupFixture {
// Drops the schemas KORU and PAVO: the database as a fresh install finds it.
void DropAll();
// Creates PAVO's department table with rows "KACD|KANM|KARNM|DSPKBN".
void MakePavo(const QStringList& departments);
// Everything the table definitions fix about a schema's tables (columns in
// order with types, lengths, nulls, defaults and comments; keys; owners;
// table comments), one line each, schema name left out.
QStringList Catalog(const QString& schema);
// Creates every table from the definitions as they stand, in another schema.
void CreateReference(const QString& schema);
// A digest of a table's whole content.
QString Digest(const QString& table);
int Count(const QString& table, const QString& where = QString());
}
