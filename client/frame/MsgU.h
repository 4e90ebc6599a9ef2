#pragma once
#include "SaveFailureText.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class DbError;

// Every message of the program goes through these functions, so one place
// decides the box's title and kind, and tests can record and answer them.
namespace Msg {
enum class Kind { Warning, Information, Question, Error };
// The answer of a question that destroys nothing (files, typed text, rows):
// the box's default button, so one Enter never throws anything away.
enum class Harmless { Yes, No };

// Returns the answer of a question (true for Yes); ignored for other kinds,
// which are given Harmless::Yes.
using Presenter = std::function<bool(Kind kind, const QString& text, Harmless harmless)>;
void SetPresenter(Presenter presenter); // empty: real message boxes
void SetTitle(const QString& title);
QString Title();

void Warning(const QString& text);
void Information(const QString& text);
bool Question(const QString& text, Harmless harmless);
// The application's standard error display.
void Error(const QString& text);
// A database error during a save: a text the database cannot store named by
// the label `labels` give its field in the window (SaveFailureText), any
// other error as class name, a line break, the message.
void DbFailure(const DbError& e, const FieldLabels& labels = {});
// A database error during a search: a text the database cannot take named by
// its field's label (SearchFailureText), any other error as Error shows it.
void SearchFailure(const DbError& e, const FieldLabels& labels = {});
}

// File and folder dialogs, replaceable in tests the same way.
namespace FileDlg {
// Returns the chosen path or an empty text when cancelled.
using SavePresenter = std::function<QString(const QString& title, const QString& proposed, const QString& filter)>;
using OpenPresenter = std::function<QString(const QString& title, const QString& filter)>;
void SetSavePresenter(SavePresenter p);
void SetOpenPresenter(OpenPresenter p);
QString SaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter);
QString OpenFileName(QWidget* parent, const QString& title, const QString& filter);
}
