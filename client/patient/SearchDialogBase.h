#pragma once
#include "KoruWidgets.h"

#include <QDialog>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The search dialogs of the record edit windows share one shape: a row of
// conditions ending in " 絞込", the list, and " 選 択" and cancel below it.
// Nothing is listed before the first search; " 選 択" or a double click on a
// listed row takes the row and closes the dialog with OK.
class TSearchDialogBase : public QDialog {
    Q_OBJECT
public:
    QPushButton* bbtnSrc;
    TKoruGrid* dbgMei;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;

    virtual void bbtnSrcClick() = 0;
    void bbtnOkClick();

protected:
    TSearchDialogBase(const char* name, const QString& title, const QString& okHint, QWidget* parent);

    // A free-text input for a condition.
    QLineEdit* ConditionEdit(const char* name, const QString& hint);
    // A condition of the filter row: its caption and its input.
    void AddCondition(const QString& caption, QWidget* input, int stretch = 1);
    // The list's columns and their shares of the width less the scroll bar;
    // set when the dialog is first shown.
    void SetListColumns(const QVector<TGridColumn>& columns, const QVector<double>& shares);
    // After a search: " 選 択" is enabled exactly when rows came back, and a
    // list not yet sorted by the user is sorted by `sortColumn`.
    void ShowFound(int sortColumn);
    // Copies the selected row into the dialog's result fields.
    virtual void TakeSelected() = 0;
    // Work of the first showing beyond the list's columns.
    virtual void FirstShow() { }

    void showEvent(QShowEvent* e) override;

private:
    QHBoxLayout* m_conditions;
    QVector<TGridColumn> m_columns;
    QVector<double> m_shares;
    bool m_shown = false;
};
