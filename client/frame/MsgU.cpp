/*
 * Shows messages and file dialogs through presenters that can be swapped at run time. The
 * presenters and the box title live in function-local statics, built on first use. Each Msg
 * function picks a kind and a text and calls show, which holds back a repeated connection-lost
 * message; present then hands the text to the presenter or opens a QMessageBox. The file dialogs
 * make the same presenter test without that filter.
 */
#include "MsgU.h"
#include "DbError.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
Msg::Presenter& presenter()
{
    static Msg::Presenter p;
    return p;
}
QString& title()
{
    static QString t = QStringLiteral("退院サマリー作成支援");
    return t;
}

bool present(Msg::Kind kind, const QString& text, Msg::Harmless harmless)
{
    if (presenter())
        return presenter()(kind, text, harmless);
    QString shown = text;
    // Only the real boxes get the LF form; a presenter has already received the text with its CR
    // LF intact.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QWidget* parent = QApplication::activeWindow();
    switch (kind) {
    case Msg::Kind::Question:
        // Harmless::No puts Enter on No. Any result but Yes, such as a closed box, comes back as
        // false.
        return QMessageBox::question(parent, title(), shown, QMessageBox::Yes | QMessageBox::No,
                   harmless == Msg::Harmless::Yes ? QMessageBox::Yes : QMessageBox::No)
            == QMessageBox::Yes;
    case Msg::Kind::Information:
        QMessageBox::information(parent, title(), shown);
        return true;
    case Msg::Kind::Warning:
        QMessageBox::warning(parent, title(), shown);
        return true;
    case Msg::Kind::Error:
        QMessageBox::critical(parent, title(), shown);
        return true;
    }
    return true;
}

bool show(Msg::Kind kind, const QString& text, Msg::Harmless harmless = Msg::Harmless::Yes)
{
    // A box stays open in its own event loop while timers go on firing: a
    // background poll failing during an outage would stack a second box on
    // the first for the same cause. One outage, one box at a time.
    static bool outageShown = false;
    // A question goes through regardless, since its caller needs a real answer. Other kinds are
    // held back only on the exact connection-lost text.
    if (kind == Msg::Kind::Question || text != DbError::ConnectionLostText())
        return present(kind, text, harmless);
    if (outageShown)
        return true;
    // Raised before present, which blocks in the box's event loop: a failure arriving meanwhile
    // re-enters show and finds the flag up.
    outageShown = true;
    present(kind, text, harmless);
    outageShown = false;
    return true;
}
}

void Msg::SetPresenter(Presenter p) { presenter() = std::move(p); }
void Msg::SetTitle(const QString& t) { title() = t; }
QString Msg::Title() { return title(); }
void Msg::Warning(const QString& text) { show(Kind::Warning, text); }
void Msg::Information(const QString& text) { show(Kind::Information, text); }
bool Msg::Question(const QString& text, Harmless harmless) { return show(Kind::Question, text, harmless); }
void Msg::Error(const QString& text) { show(Kind::Error, text); }
void Msg::DbFailure(const DbError& e, const FieldLabels& labels) { show(Kind::Warning, SaveFailureText(e, labels)); }
void Msg::SearchFailure(const DbError& e, const FieldLabels& labels)
{
    // A named parameter means the typed text was the cause, so the box is a warning, not an error.
    show(e.unstorableParameter().isEmpty() ? Kind::Error : Kind::Warning, SearchFailureText(e, labels));
}

namespace {
FileDlg::SavePresenter& savePresenter()
{
    static FileDlg::SavePresenter p;
    return p;
}
FileDlg::OpenPresenter& openPresenter()
{
    static FileDlg::OpenPresenter p;
    return p;
}
}

void FileDlg::SetSavePresenter(SavePresenter p) { savePresenter() = std::move(p); }
void FileDlg::SetOpenPresenter(OpenPresenter p) { openPresenter() = std::move(p); }

QString FileDlg::SaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    if (savePresenter())
        return savePresenter()(title, proposed, filter);
    // The dialog itself asks before an existing file is overwritten.
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

QString FileDlg::OpenFileName(QWidget* parent, const QString& title, const QString& filter)
{
    if (openPresenter())
        return openPresenter()(title, filter);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}
