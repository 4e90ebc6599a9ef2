#pragma once
#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// Date edit shown as yyyy/mm/dd, optionally with a check box in front that
// says whether a date is given.
class TDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TDateEdit(bool withCheckBox = false, QWidget* parent = nullptr);
    QDate Date() const;
    void SetDate(const QDate& d);
    bool Checked() const;
    void SetChecked(bool on);
    QDateEdit* Editor() const { return m_edit; }
    QCheckBox* CheckBox() const { return m_check; }
signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_check = nullptr;
    QDateEdit* m_edit = nullptr;
};

// A date edit of an edit window: named, with its hint, shown as yyyy年m月d日.
TDateEdit* LongDateEdit(QWidget* parent, const char* name, const QString& hint, bool withCheckBox = false);
