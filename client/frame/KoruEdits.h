#pragma once
#include <QColor>
#include <QLabel>
#include <QLineEdit>

class QPushButton;

// Caption label: white text on a vertical gradient.
class TShadowLabel : public QLabel {
    Q_OBJECT
public:
    TShadowLabel(const QString& text, const QColor& top, const QColor& bottom, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_top, m_bottom;
};

// Caption label in the common white-on-blue-to-navy style.
TShadowLabel* CaptionLabel(const QString& text, QWidget* parent = nullptr);

// Edits that take the light cyan colour while they have the focus.
void UseFocusColour(QWidget* edit);
// A password edit: every character typed shows as "*".
void UsePasswordEcho(QLineEdit* edit);

// The controls every window builds the same way, named for tests and hints.
QPushButton* CommandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {});
// A framed white label that shows a value.
QLabel* ValueLabel(QWidget* parent, const char* name, int minWidth = 0);
// Limits a one-line edit to maxLength characters as its column counts them:
// a character outside the basic plane counts once and is never split.
void LimitCharacters(QLineEdit* edit, int maxLength);
// A one-line edit of at most maxLength characters with the focus colour.
QLineEdit* TextEdit(QWidget* parent, const char* name, int maxLength, const QString& hint = {});

// Whole-number edit; zero shows empty. It takes digits only, up to the
// largest value its column holds: a 32-bit integer unless SetMaximum says
// otherwise, so that no typed number is cut when it is stored.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr qint64 kMaxInteger = 2147483647;
    explicit TNumberEdit(QWidget* parent = nullptr);
    void SetMaximum(qint64 maximum);
    qint64 Value() const;
    void SetValue(qint64 v);
};
